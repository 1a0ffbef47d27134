// Shrinking an RGBA image to fit a square, as menus keep their icons.
#pragma once

#include <cstdint>

#include "host/backend.hpp"

namespace veloria::host {

// `image` scaled down to fit `side` x `side`, keeping its proportions; each
// output pixel averages the source pixels it covers, weighted by their
// alpha so transparent pixels lend no colour. An image that already fits is
// returned as it is. The pixel count must match width x height x 4.
RgbaImage fit_image(const RgbaImage& image, std::uint32_t side);

}  // namespace veloria::host
