// The pixels of the image files beside this header (make_images.py), so the
// Linux and the Windows decoders are held to the same RGBA.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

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

}  // namespace veloria::testing
