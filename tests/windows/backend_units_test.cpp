// Pieces of the Win32 backend that need no window: placement arithmetic, the
// dark-mode gate, the random source and the process-wide settings.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "host/windows/win32/process_settings.hpp"
#include "host/windows/win32/random_source.hpp"
#include "host/windows/win32/system_library.hpp"
#include "host/windows/win32/window_placement.hpp"

namespace veloria::host::win32 {
namespace {

TEST(WindowPlacement, CentresInPhysicalPixelsWithTruncation) {
    struct Case {
        PixelRect area;
        long width, height;
        PixelPoint expected;
    };
    const Case cases[] = {
        {{0, 0, 1920, 1080}, 1280, 720, {320, 180}},
        {{0, 0, 1920, 1040}, 1280, 720, {320, 160}},       // taskbar below
        {{0, 40, 2560, 1600}, 1920, 1080, {320, 280}},     // taskbar above, 144 DPI size
        {{0, 0, 1366, 768}, 1281, 721, {42, 23}},          // odd remainders truncate
        {{-1920, 0, 0, 1080}, 1280, 720, {-1600, 180}},    // monitor left of primary
        {{0, 0, 1024, 600}, 1280, 720, {-128, -60}},       // larger than the area
        {{0, 0, 1025, 601}, 1280, 720, {-127, -59}},       // negative halves truncate to zero
    };
    for (const Case& c : cases) {
        EXPECT_EQ(centred_origin(c.area, c.width, c.height), c.expected)
            << c.area.left << "," << c.area.top << " " << c.width << "x" << c.height;
    }
}

TEST(WindowPlacement, ConvertsBetweenLogicalAndPhysical) {
    struct Case {
        long logical;
        unsigned dpi;
        long physical;
    };
    const Case cases[] = {{1280, 96, 1280}, {1280, 144, 1920}, {720, 144, 1080},
                          {960, 120, 1200}, {601, 144, 902},   {600, 168, 1050}};
    for (const Case& c : cases) {
        EXPECT_EQ(to_physical(c.logical, c.dpi), c.physical) << c.logical << " @ " << c.dpi;
    }
    EXPECT_DOUBLE_EQ(to_logical(1920, 144), 1280.0);
    EXPECT_DOUBLE_EQ(to_logical(301, 96), 301.0);
}

TEST(ProcessSettings, DarkWindowsOnlyFromWindows10Build17763) {
    struct Case {
        unsigned long major, minor, build;
        bool expected;
    };
    const Case cases[] = {{10, 0, 17763, true},  {10, 0, 22631, true},  {10, 0, 17134, false},
                          {10, 0, 17762, false}, {6, 3, 9600, false},   {6, 1, 7601, false},
                          {11, 0, 22000, false}, {10, 1, 17763, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(supports_dark_app_windows(c.major, c.minor, c.build), c.expected)
            << c.major << "." << c.minor << "." << c.build;
    }
}

TEST(ProcessSettings, MakesTheProcessPerMonitorDpiAware) {
    (void)apply_process_window_settings();
    // Asked of the system, not of what the calls returned: Wine 8 refuses the
    // version-2 context with an error yet ends up per-monitor aware.
    SystemLibrary user32(L"user32.dll");
    using GetContextFn = HANDLE(WINAPI*)();
    using AwarenessFn = int(WINAPI*)(HANDLE);
    auto get_context = user32.find<GetContextFn>("GetThreadDpiAwarenessContext");
    auto awareness_of = user32.find<AwarenessFn>("GetAwarenessFromDpiAwarenessContext");
    if (get_context == nullptr || awareness_of == nullptr) GTEST_SKIP() << "no per-monitor DPI API";
    constexpr int kPerMonitorAware = 2;
    EXPECT_EQ(awareness_of(get_context()), kPerMonitorAware);
    // A second call (awareness is set once per process) must not fail either.
    (void)apply_process_window_settings();
    EXPECT_EQ(awareness_of(get_context()), kPerMonitorAware);
}

TEST(RandomSource, UsesProcessPrngOnlyWhereItExists) {
    SystemLibrary primitives(L"bcryptprimitives.dll");
    const bool has_prng = primitives.find<void*>("ProcessPrng") != nullptr;
    RandomSource source;
    EXPECT_EQ(source.kind() == RandomSource::Kind::ProcessPrng, has_prng);
}

TEST(RandomSource, FillsWholeBuffersWithFreshBytes) {
    RandomSource source;
    for (std::size_t size : {std::size_t{1}, std::size_t{16}, std::size_t{4096}}) {
        std::vector<std::uint8_t> first(size), second(size);
        ASSERT_TRUE(source.fill(first).ok());
        ASSERT_TRUE(source.fill(second).ok());
        if (size >= 16) {
            EXPECT_NE(first, second) << size;
        }
    }
    // Every byte of a large draw is written: no byte value is stuck at 0.
    std::vector<std::uint8_t> big(1 << 16, 0);
    ASSERT_TRUE(source.fill(big).ok());
    std::array<int, 256> counts{};
    for (auto b : big) ++counts[b];
    EXPECT_LT(counts[0], 600);  // about 256 expected
    EXPECT_EQ(std::count(counts.begin(), counts.end(), 0), 0);
    EXPECT_TRUE(source.fill({}).ok());
}

}  // namespace
}  // namespace veloria::host::win32
