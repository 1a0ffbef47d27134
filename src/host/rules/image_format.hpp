// The image formats pages may hand the host, told apart by their first bytes.
// Only these reach a platform decoder: whatever else the platform could
// decode stays out of reach of page data.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "host/backend.hpp"
#include "support/result.hpp"

namespace veloria::host {

std::optional<ImageFormat> sniff_image_format(std::span<const std::uint8_t> bytes);
std::string_view image_format_name(ImageFormat format);

// Longest side of an image the host makes or decodes.
inline constexpr std::uint32_t kMaxImageSide = 16384;

// Whether a width x height image may be made within `max_pixel_bytes`:
// decoders call it with the header's dimensions, before allocating pixels.
Result<void> check_image_size(std::uint64_t width, std::uint64_t height,
                              std::uint64_t max_pixel_bytes);

// Bytes of decoded RGBA pixels for width x height, or nothing when that does
// not fit in 64 bits.
std::optional<std::uint64_t> rgba_size(std::uint64_t width, std::uint64_t height);

}  // namespace veloria::host
