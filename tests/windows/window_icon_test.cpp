// Reading the default window icon back from icon resources (fixtures built
// into this test program; see fixtures/).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "host/windows/win32/default_window_icon.hpp"

namespace veloria::host::win32 {
namespace {

// These ids must match the resources built into the test program.
constexpr WORD kSizesIcon = 101;
constexpr WORD kAlphaIcon = 102;
constexpr WORD kNoAlphaIcon = 103;
constexpr WORD kOwnIconDrawing = 201;

std::uint8_t channel(const definition::RgbaImage& image, unsigned x, unsigned y, unsigned c) {
    // Rows run from the top with four bytes per pixel, alpha last. In a 32-wide image, x 16, y 31,
    // c 3 is byte (31 * 32 + 16) * 4 + 3 = 4035. Nothing checks the range, so x and y must lie
    // inside the image.
    return image.pixels[(std::size_t{y} * image.width + x) * 4 + c];
}

TEST(WindowIcon, TakesTheImageOfTheSystemIconSize) {
    // With another system icon size a different image would be the right pick, so the colour
    // checks would mean nothing.
    ASSERT_EQ(GetSystemMetrics(SM_CXICON), 32) << "the tests expect the default icon size";
    auto image = read_window_icon(GetModuleHandleW(nullptr), kSizesIcon);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 32u);
    EXPECT_EQ(image->height, 32u);
    ASSERT_EQ(image->pixels.size(), 32u * 32u * 4u);
    // The 32 px image is green; the 16 and 48 px ones are red and blue.
    for (unsigned y : {0u, 15u, 31u}) {
        for (unsigned x : {0u, 16u, 31u}) {
            EXPECT_EQ(channel(*image, x, y, 0), 0);
            EXPECT_EQ(channel(*image, x, y, 1), 200);
            EXPECT_EQ(channel(*image, x, y, 2), 0);
            EXPECT_EQ(channel(*image, x, y, 3), 255);
        }
    }
}

TEST(WindowIcon, AlphaChannelSourcesAndChannelOrder) {
    struct Case {
        const char* name;
        WORD id;
        std::uint8_t rgb[3];
        std::uint8_t left_alpha;
        std::uint8_t right_alpha;
    };
    // Both icons differ between left and right half. The second stores no alpha, so its 0x00 and
    // 0xFF can come only from the mask.
    const Case cases[] = {
        {"real alpha is kept", kAlphaIcon, {10, 20, 30}, 0x80, 0xFF},
        {"all-zero alpha comes from the mask", kNoAlphaIcon, {200, 100, 50}, 0x00, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = read_window_icon(GetModuleHandleW(nullptr), c.id);
        ASSERT_TRUE(image.has_value());
        ASSERT_EQ(image->width, 32u);
        for (unsigned y : {0u, 31u}) {
            // Columns 15 and 16 sit on either side of the border between the halves, so an image
            // shifted by one pixel fails.
            for (unsigned x : {0u, 15u, 16u, 31u}) {
                // Right-half pixels are drawn, so their colour must be exact.
                if (x >= 16) {
                    EXPECT_EQ(channel(*image, x, y, 0), c.rgb[0]) << x << "," << y;
                    EXPECT_EQ(channel(*image, x, y, 1), c.rgb[1]) << x << "," << y;
                    EXPECT_EQ(channel(*image, x, y, 2), c.rgb[2]) << x << "," << y;
                }
                EXPECT_EQ(channel(*image, x, y, 3), x < 16 ? c.left_alpha : c.right_alpha)
                    << x << "," << y;
            }
        }
    }
}

TEST(WindowIcon, MissingResourceLeavesTheIconAbsent) {
    // No resource has id 999; the reader must answer with no value, not an empty image.
    EXPECT_FALSE(read_window_icon(GetModuleHandleW(nullptr), 999).has_value());
}

TEST(WindowIcon, OwnIconReadsBackAsItsDrawing) {
    // Id 32512 of this program holds the client's generated icon.ico.
    auto image = default_window_icon();
    ASSERT_TRUE(image.has_value());
    ASSERT_EQ(image->width, 32u);
    ASSERT_EQ(image->height, 32u);
    // Type 10 is RT_RCDATA: the drawing is stored as raw bytes, not as an icon.
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(kOwnIconDrawing), MAKEINTRESOURCEW(10));
    ASSERT_NE(found, nullptr);
    // Guards the loop below, which reads drawing[i] for each of the image's 4096 bytes.
    ASSERT_EQ(SizeofResource(nullptr, found), 32u * 32u * 4u);
    const auto* drawing = static_cast<const std::uint8_t*>(LockResource(LoadResource(nullptr, found)));
    std::size_t differing = 0;
    for (std::size_t i = 0; i < image->pixels.size(); ++i) {
        const int delta = int{image->pixels[i]} - int{drawing[i]};
        // A channel may be off by one, as from rounding: 199 against 200 passes, 198 does not.
        // Counting gives one failure instead of one per byte.
        if (delta > 1 || delta < -1) ++differing;
    }
    EXPECT_EQ(differing, 0u);
}

}  // namespace
}  // namespace veloria::host::win32
