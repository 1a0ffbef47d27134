/*
 * Shrinks an RGBA image with a box filter: the output size is worked out from the longer side,
 * then each output pixel is averaged from its own block of source pixels. All arithmetic is in
 * integers.
 */
#include "host/rules/image_scale.hpp"

#include <algorithm>
#include <array>

namespace veloria::host {

RgbaImage fit_image(const RgbaImage& image, std::uint32_t side) {
    // An empty image also serves as the answer for a zero side; returning here keeps the divisions
    // below from meeting a zero.
    if (side == 0 || image.width == 0 || image.height == 0) return RgbaImage{};
    if (image.width <= side && image.height <= side) return image;
    const std::uint64_t longest = std::max(image.width, image.height);
    // Rounds to nearest, but never below 1, so a thin image keeps a pixel. With side 32, 100 x 50
    // becomes 32 x 16, and 1000 x 1 becomes 32 x 1.
    const auto scaled = [&](std::uint32_t length) {
        return static_cast<std::uint32_t>(
            std::max<std::uint64_t>(1, (std::uint64_t{length} * side + longest / 2) / longest));
    };
    RgbaImage out{scaled(image.width), scaled(image.height), {}};
    out.pixels.resize(std::size_t{out.width} * out.height * 4);
    for (std::uint32_t y = 0; y < out.height; ++y) {
        // Source rows [y0, y1) and columns [x0, x1) that this pixel covers.
        const std::uint64_t y0 = std::uint64_t{y} * image.height / out.height;
        // Neighbouring spans meet without gap or overlap: 5 rows shrunk to 2 give [0, 2) and [2,
        // 5).
        const std::uint64_t y1 = std::max(y0 + 1, std::uint64_t{y + 1} * image.height / out.height);
        for (std::uint32_t x = 0; x < out.width; ++x) {
            const std::uint64_t x0 = std::uint64_t{x} * image.width / out.width;
            const std::uint64_t x1 = std::max(x0 + 1, std::uint64_t{x + 1} * image.width / out.width);
            std::array<std::uint64_t, 3> colour{};
            std::uint64_t alpha = 0;
            for (std::uint64_t sy = y0; sy < y1; ++sy) {
                const std::uint8_t* row = &image.pixels[(sy * image.width + x0) * 4];
                for (std::uint64_t sx = x0; sx < x1; ++sx, row += 4) {
                    for (int c = 0; c < 3; ++c) colour[c] += std::uint64_t{row[c]} * row[3];
                    alpha += row[3];
                }
            }
            const std::uint64_t count = (y1 - y0) * (x1 - x0);
            std::uint8_t* px = &out.pixels[(std::size_t{y} * out.width + x) * 4];
            for (int c = 0; c < 3; ++c) {
                // Dividing by the summed alpha undoes the weighting. An opaque red pixel averaged
                // with a transparent one stays at red 255, with alpha (255 + 1) / 2 = 128.
                px[c] = alpha == 0 ? 0 : static_cast<std::uint8_t>((colour[c] + alpha / 2) / alpha);
            }
            px[3] = static_cast<std::uint8_t>((alpha + count / 2) / count);
        }
    }
    return out;
}

}  // namespace veloria::host
