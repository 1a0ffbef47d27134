/*
 * Converts lengths by the ratio of the DPI to 96 and centres boxes: 1000 wide in an area from 0 to
 * 800 starts at -100.
 */
#include "host/windows/win32/window_placement.hpp"

#include <cmath>

namespace veloria::host::win32 {

long to_physical(long logical, unsigned dpi) {
    return std::lround(static_cast<double>(logical) * dpi / kDefaultDpi);
}

double to_logical(long physical, unsigned dpi) {
    return static_cast<double>(physical) * kDefaultDpi / dpi;
}

PixelPoint centred_origin(const PixelRect& area, long width, long height) {
    return {area.left + (area.width() - width) / 2, area.top + (area.height() - height) / 2};
}

}  // namespace veloria::host::win32
