// The pixels of the image files beside this header (make_images.py), so the
// Linux and the Windows decoders are held to the same RGBA.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace veloria::testing {

struct ExpectedImage {
    std::string_view file;
    std::uint32_t width;
    std::uint32_t height;
    // RGBA of pixel (x, y).
    std::array<std::uint8_t, 4> (*pixel)(std::uint32_t x, std::uint32_t y);
    int tolerance;  // per channel: lossy formats differ between decoders
};

inline constexpr std::array<ExpectedImage, 5> kExpectedImages = {{
    {"pattern.png", 5, 3,
     [](std::uint32_t x, std::uint32_t y) -> std::array<std::uint8_t, 4> {
         return {std::uint8_t(x * 50), std::uint8_t(y * 100), 200, std::uint8_t(255 - x * 40)};
     },
     0},
    {"pattern.bmp", 5, 3,
     [](std::uint32_t x, std::uint32_t y) -> std::array<std::uint8_t, 4> {
         return {std::uint8_t(x * 50), std::uint8_t(y * 100), 200, 255};
     },
     0},
    // The larger of its two images.
    {"two_sizes.ico", 8, 8,
     [](std::uint32_t x, std::uint32_t y) -> std::array<std::uint8_t, 4> {
         return {std::uint8_t(x * 30), std::uint8_t(y * 30), 90, 255};
     },
     0},
    // The first of its two frames.
    {"two_frames.gif", 4, 2,
     [](std::uint32_t x, std::uint32_t y) -> std::array<std::uint8_t, 4> {
         constexpr std::array<std::array<std::uint8_t, 4>, 4> kPalette = {
             {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}}};
         constexpr std::array<int, 8> kFirstFrame = {0, 1, 2, 3, 3, 2, 1, 0};
         return kPalette[kFirstFrame[y * 4 + x]];
     },
     0},
    {"pattern.jpg", 16, 8,
     [](std::uint32_t, std::uint32_t) -> std::array<std::uint8_t, 4> { return {200, 100, 50, 255}; },
     6},
}};

// A BMP whose header declares 65535 x 65535 pixels, in 58 bytes.
inline std::vector<std::uint8_t> bmp_bomb() {
    std::vector<std::uint8_t> out = {'B', 'M'};
    const auto le32 = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    const auto le16 = [&out](std::uint16_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    le32(58), le32(0), le32(54);
    le32(40), le32(65535), le32(65535), le16(1), le16(24);
    for (int i = 0; i < 6; ++i) le32(0);
    le32(0);  // a few bytes of pixels
    return out;
}

}  // namespace veloria::testing
