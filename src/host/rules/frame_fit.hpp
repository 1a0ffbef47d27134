// Where a framed window goes on a screen too small for it: one rule for
// every backend, in physical or logical pixels alike.
#pragma once

namespace veloria::host {

struct PixelRect {
    long left = 0;
    long top = 0;
    long right = 0;
    long bottom = 0;
    long width() const { return right - left; }
    long height() const { return bottom - top; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// How far a window's frame reaches beyond its client area on each side.
struct FrameInsets {
    long left = 0;
    long top = 0;
    long right = 0;
    long bottom = 0;
};

// The outer box of a framed window whose client area is `client`, fitted into
// the work area: when window and frame do not fit, the client area shrinks
// (never below `min_width` x `min_height`) and the whole frame moves inside
// the work area. Where even the minimum does not fit, the top edge (the
// caption) stays at the top of the work area and the sides overhang evenly.
PixelRect fit_framed_box(const PixelRect& work, const PixelRect& client, const FrameInsets& frame,
                         long min_width, long min_height);

}  // namespace veloria::host
