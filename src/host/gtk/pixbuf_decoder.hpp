// Image decoding on Linux: gdk-pixbuf's loaders, one per allowed format.
#pragma once

#include <cstdint>
#include <span>

#include "host/backend.hpp"

namespace veloria::host::gtk {

// Backend::decode_image for GTK builds (and the headless test backend).
Result<RgbaImage> decode_with_pixbuf(ImageFormat format, std::span<const std::uint8_t> bytes,
                                     std::uint64_t max_pixel_bytes);

}  // namespace veloria::host::gtk
