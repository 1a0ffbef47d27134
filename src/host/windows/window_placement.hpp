// Placement arithmetic of the game window, in physical pixels.
#pragma once

namespace veloria::host::win32 {

inline constexpr unsigned kDefaultDpi = 96;

struct PixelRect {
    long left = 0;
    long top = 0;
    long right = 0;
    long bottom = 0;
    long width() const { return right - left; }
    long height() const { return bottom - top; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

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

}  // namespace veloria::host::win32
