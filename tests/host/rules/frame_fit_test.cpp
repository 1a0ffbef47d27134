// The rule both backends follow when a framed window meets a small screen.
#include "host/rules/frame_fit.hpp"

#include <gtest/gtest.h>

namespace veloria::host {
namespace {

TEST(FrameFit, FitsTheFramedBoxIntoTheWorkArea) {
    // A frame of 8 px at the sides and bottom and 31 px on top (caption).
    const FrameInsets frame{8, 31, 8, 8};
    const PixelRect laptop{0, 0, 1366, 728};  // 1366 x 768 with a 40 px taskbar
    struct Case {
        const char* what;
        PixelRect work;
        PixelRect client;
        long min_width, min_height;
        PixelRect expected;  // the outer box
    };
    const Case cases[] = {
        {"fits: the frame goes around the client box", {0, 0, 2560, 1560}, {640, 420, 1920, 1140},
         960, 600, {632, 389, 1928, 1148}},
        {"caption above the top moves down", {0, 0, 1920, 1040}, {320, 10, 1600, 730}, 960, 600,
         {312, 0, 1608, 759}},
        {"too tall: the client height shrinks to the work area", laptop, {43, 4, 1323, 724}, 960,
         600, {35, 0, 1331, 728}},
        {"too wide and too tall", laptop, {-277, -176, 1643, 904}, 960, 600, {0, 0, 1366, 728}},
        {"minimum does not fit: caption at the top, sides overhang evenly", laptop,
         {-37, -86, 1403, 814}, 1440, 900, {-45, 0, 1411, 939}},
        {"off the right and bottom edges", {0, 0, 1920, 1040}, {1000, 600, 1960, 1200}, 960, 600,
         {944, 401, 1920, 1040}},
        {"work area beside the taskbar on the left", {60, 0, 1366, 768}, {0, 24, 1280, 744}, 960,
         600, {60, 0, 1356, 759}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fit_framed_box(c.work, c.client, frame, c.min_width, c.min_height), c.expected)
            << c.what;
    }
}

}  // namespace
}  // namespace veloria::host
