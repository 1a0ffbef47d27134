/*
 * Fits each axis on its own with the same routine, then joins the two spans into a rectangle. The
 * axes differ only in where an oversized span goes.
 */
#include "host/rules/frame_fit.hpp"

#include <algorithm>

namespace veloria::host {
namespace {

struct Span {
    long start;
    long length;
};

// One axis of fit_framed_box: `before` and `after` are the frame's parts.
Span fit_span(long work_start, long work_length, long client_start, long client_length, long before,
              long after, long min_length, bool keep_start) {
    long length = client_length + before + after;
    if (length > work_length) {
        const long room = work_length - before - after;
        // Taking the smaller of minimum and client keeps a client already below the minimum from
        // growing. With work 800, client 1000, frame 8 + 8 and minimum 200, room is 784 and the
        // length 800; a minimum of 900 gives 916.
        length = std::max(room, std::min(min_length, client_length)) + before + after;
    }
    if (length <= work_length)
        return {std::clamp(client_start - before, work_start, work_start + work_length - length), length};
    // For that 916 the start is (800 - 916) / 2 = -58, an overhang of 58 on both sides.
    return {keep_start ? work_start : work_start + (work_length - length) / 2, length};
}

}  // namespace

PixelRect fit_framed_box(const PixelRect& work, const PixelRect& client, const FrameInsets& frame,
                         long min_width, long min_height) {
    const Span x = fit_span(work.left, work.width(), client.left, client.width(), frame.left, frame.right,
                            min_width, false);
    const Span y = fit_span(work.top, work.height(), client.top, client.height(), frame.top, frame.bottom,
                            min_height, true);
    return {x.start, y.start, x.start + x.length, y.start + y.length};
}

}  // namespace veloria::host
