// Image decoding on Linux: gdk-pixbuf's loaders, one per allowed format.
#pragma once

#include <cstdint>
#include <span>

#include "host/backend.hpp"

typedef struct _GdkPixbuf GdkPixbuf;

namespace veloria::host::gtk {

// A new pixbuf holding a copy of `image` (the caller owns the reference);
// null for an empty or inconsistent image.
GdkPixbuf* pixbuf_from(const RgbaImage& image);

// Backend::decode_image for GTK builds (and the headless test backend).
Result<RgbaImage> decode_with_pixbuf(ImageFormat format, std::span<const std::uint8_t> bytes,
                                     std::uint64_t max_pixel_bytes);

}  // namespace veloria::host::gtk
