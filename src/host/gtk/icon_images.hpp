// The application icon as PNG images drawn at build time from the same
// drawing as the Windows icon (icons/draw_icon.py), smallest first.
#pragma once

#include <span>
#include <vector>

namespace veloria::host::gtk {

std::vector<std::span<const unsigned char>> icon_images();

}  // namespace veloria::host::gtk
