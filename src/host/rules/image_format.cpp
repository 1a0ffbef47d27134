/*
 * Decides whether image data may be decoded, in two independent steps. The leading bytes are
 * matched against fixed signatures to pick a format, and a width and height are checked against a
 * side limit and a byte budget. Everything here is stateless, and no pixel is read or allocated.
 */
#include "host/rules/image_format.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <string>

namespace veloria::host {
namespace {

// The length test comes first because std::equal reads N bytes from `bytes` without knowing where
// it ends.
template <std::size_t N>
bool starts_with(std::span<const std::uint8_t> bytes, const std::array<std::uint8_t, N>& magic) {
    return bytes.size() >= N && std::equal(magic.begin(), magic.end(), bytes.begin());
}

}  // namespace

// Only the signature is compared, so a match says nothing about whether the rest of the data is
// well formed. Empty or short input falls through every test to nullopt.
std::optional<ImageFormat> sniff_image_format(std::span<const std::uint8_t> bytes) {
    if (starts_with(bytes, std::array<std::uint8_t, 8>{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) {
        return ImageFormat::Png;
    }
    if (starts_with(bytes, std::array<std::uint8_t, 3>{0xFF, 0xD8, 0xFF})) return ImageFormat::Jpeg;
    if (starts_with(bytes, std::array<std::uint8_t, 6>{'G', 'I', 'F', '8', '7', 'a'}) ||
        starts_with(bytes, std::array<std::uint8_t, 6>{'G', 'I', 'F', '8', '9', 'a'})) {
        return ImageFormat::Gif;
    }
    if (starts_with(bytes, std::array<std::uint8_t, 2>{'B', 'M'})) return ImageFormat::Bmp;
    // Reserved 0, type 1 (icon), then at least one image.
    if (starts_with(bytes, std::array<std::uint8_t, 4>{0, 0, 1, 0}) && bytes.size() >= 6 &&
        (bytes[4] | bytes[5]) != 0) {
        return ImageFormat::Ico;
    }
    return std::nullopt;
}

std::string_view image_format_name(ImageFormat format) {
    switch (format) {
        case ImageFormat::Png: return "PNG";
        case ImageFormat::Jpeg: return "JPEG";
        case ImageFormat::Gif: return "GIF";
        case ImageFormat::Bmp: return "BMP";
        case ImageFormat::Ico: return "ICO";
    }
    return "image";
}

// Dividing instead of multiplying keeps the test itself from overflowing, and the zero check keeps
// it from dividing by zero. A zero side gives 0 bytes.
std::optional<std::uint64_t> rgba_size(std::uint64_t width, std::uint64_t height) {
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    if (width != 0 && height > kMax / 4 / width) return std::nullopt;
    return width * height * 4;
}

}  // namespace veloria::host

namespace veloria::host {

Result<void> check_image_size(std::uint64_t width, std::uint64_t height,
                              std::uint64_t max_pixel_bytes) {
    const std::string dimensions = std::to_string(width) + " x " + std::to_string(height);
    if (width == 0 || height == 0) return make_error("image of " + dimensions + " pixels is empty");
    if (width > kMaxImageSide || height > kMaxImageSide) {
        return make_error("image of " + dimensions + " pixels is too large: at most " +
                          std::to_string(kMaxImageSide) + " pixels a side");
    }
    // The side limit above bounds this product: 16384 x 16384 x 4 is 1,073,741,824 bytes, so it
    // cannot overflow here and the budget decides. A size equal to the budget passes.
    const auto bytes = rgba_size(width, height);
    if (!bytes || *bytes > max_pixel_bytes) {
        return make_error("image of " + dimensions + " pixels is too large: its " +
                          std::to_string(bytes.value_or(0)) + " bytes of pixels exceed the " +
                          std::to_string(max_pixel_bytes) + " bytes this page may still use");
    }
    return {};
}

}  // namespace veloria::host
