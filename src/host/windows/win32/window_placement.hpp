// Placement arithmetic of the game window, in physical pixels.
#pragma once

#include "host/rules/frame_fit.hpp"

namespace veloria::host::win32 {

inline constexpr unsigned kDefaultDpi = 96;

using host::PixelRect;

struct PixelPoint {
    long x = 0;
    long y = 0;
    friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

// A logical length at `dpi`, rounded to the nearest physical pixel.
long to_physical(long logical, unsigned dpi);
// A physical length back in logical pixels at `dpi`.
double to_logical(long physical, unsigned dpi);

// Where a box of `width` x `height` goes so that it sits in the middle of
// `area`; the halves are truncated toward zero (so a box larger than the area
// overhangs it evenly).
PixelPoint centred_origin(const PixelRect& area, long width, long height);

// The frame fit is the core's; Win32 works in physical pixels.
using host::FrameInsets;
using host::fit_framed_box;

}  // namespace veloria::host::win32
