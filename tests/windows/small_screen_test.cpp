// The game window on a 1366 x 768 laptop screen with a taskbar: once the frame
// is shown, the whole window (caption included) stays in the work area, or
// where even the minimum client size does not fit, the caption stays at its
// top. scripts/wine-ctest gives this program such a screen; the work area
// comes from the X root window's work-area property that Wine reads. The run
// at 144 DPI is a child process, as in the other window tests.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

#include "framed_window.hpp"
#include "quiet_sink.hpp"
#include "host/windows/win32/win32_backend.hpp"
#include "host/windows/win32/win32_window.hpp"
#include "host/windows/win32/window_placement.hpp"

inline bool operator==(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }
inline void PrintTo(const RECT& r, std::ostream* out) {
    *out << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}

namespace veloria::host::win32 {
namespace {

using QuietSink = QuietHostSink;

unsigned expected_dpi() {
    const char* value = std::getenv("VELORIA_TEST_DPI");
    return value != nullptr ? static_cast<unsigned>(std::atoi(value)) : 96;
}

WindowPlan game_window_plan() {
    WindowPlan plan;
    plan.label = "main";
    plan.url = "https://veloria.example/hra/hra.html";
    plan.title = "Veloria Ascent";
    plan.inner_size = {1280, 720};
    plan.min_inner_size = LogicalSize{960, 600};
    plan.centred = true;
    plan.fullscreen = true;
    plan.decorations = false;
    return plan;
}

MONITORINFO primary_monitor() {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
    return info;
}

RECT window_rect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

RECT client_rect(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    return r;
}

using testing::pump;

class SmallScreen : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        backend_ = std::make_unique<Win32Backend>();
        ASSERT_TRUE(backend_->create_event_loop().ok());
    }
    static void TearDownTestSuite() { backend_.reset(); }

    void SetUp() override {
        const MONITORINFO monitor = primary_monitor();
        ASSERT_EQ(monitor.rcMonitor, (RECT{0, 0, 1366, 768}))
            << "needs a 1366 x 768 screen: run through scripts/wine-ctest";
        ASSERT_LT(monitor.rcWork.bottom - monitor.rcWork.top, 768)
            << "needs a taskbar-sized work area: run through scripts/wine-ctest";
        work_ = monitor.rcWork;
    }

    std::unique_ptr<Win32Window> open(const WindowPlan& plan) {
        auto made = backend_->create_window(plan, sink_);
        EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.error().message);
        if (!made.ok()) return nullptr;
        pump();
        return std::unique_ptr<Win32Window>(static_cast<Win32Window*>(made.value().release()));
    }

    // The frame's thickness around the client area, as Windows draws it now.
    RECT frame_of(HWND window) const {
        RECT frame{0, 0, 0, 0};
        AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
        return frame;
    }

    // What a player must see after the frame appears, at the run's DPI.
    // `even_overhang`: where the minimum is wider than the screen, the sides
    // overhang by the same amount. Wine moves a freshly shown window that
    // overhangs the screen on its own, so a windowed start checks only that
    // it overhangs on both sides.
    void expect_framed_window_on_screen(HWND window, bool even_overhang = true) const {
        const unsigned dpi = expected_dpi();
        const RECT outer = window_rect(window);
        const RECT client = client_rect(window);
        const RECT frame = frame_of(window);
        const long frame_width = frame.right - frame.left;
        const long frame_height = frame.bottom - frame.top;
        const long min_width = to_physical(960, dpi);
        const long min_height = to_physical(600, dpi);
        ASSERT_NE(frame.top, 0) << "no frame shown";
        // The caption's top edge is never above the work area.
        EXPECT_GE(outer.top, work_.top);
        // Never below the minimum, never larger than asked for.
        EXPECT_GE(client.right, min_width);
        EXPECT_GE(client.bottom, min_height);
        EXPECT_LE(client.right, to_physical(1280, dpi));
        EXPECT_LE(client.bottom, to_physical(720, dpi));
        const long work_width = work_.right - work_.left;
        const long work_height = work_.bottom - work_.top;
        if (min_height + frame_height <= work_height) {
            // Window and frame fit: the whole frame is inside, as tall as it may be.
            EXPECT_GE(outer.top, work_.top);
            EXPECT_LE(outer.bottom, work_.bottom);
            EXPECT_EQ(client.bottom, std::min(to_physical(720, dpi), work_height - frame_height));
        } else {
            EXPECT_EQ(outer.top, work_.top);
            EXPECT_EQ(client.bottom, min_height);
        }
        if (min_width + frame_width <= work_width) {
            EXPECT_GE(outer.left, work_.left);
            EXPECT_LE(outer.right, work_.right);
            EXPECT_EQ(client.right, std::min(to_physical(1280, dpi), work_width - frame_width));
        } else {
            EXPECT_EQ(client.right, min_width);
            if (even_overhang) {
                EXPECT_EQ(outer.left - work_.left, (work_width - (outer.right - outer.left)) / 2);
            } else {
                EXPECT_LE(outer.left, work_.left);
                EXPECT_GE(outer.right, work_.right);
            }
        }
    }

    static inline std::unique_ptr<Win32Backend> backend_;
    QuietSink sink_;
    RECT work_{};
};

TEST_F(SmallScreen, LeavingFullscreenKeepsTheFramedWindowOnScreen) {
    // Both orders the page may use end in the same box.
    for (bool frame_first : {false, true}) {
        SCOPED_TRACE(frame_first ? "frame first" : "fullscreen first");
        auto window = open(game_window_plan());
        ASSERT_TRUE(window);
        const HWND hwnd = window->handle();
        if (frame_first) ASSERT_TRUE(window->set_decorations(true).ok());
        ASSERT_TRUE(window->set_fullscreen(false).ok());
        if (!frame_first) ASSERT_TRUE(window->set_decorations(true).ok());
        pump();
        expect_framed_window_on_screen(hwnd);
        const RECT framed = window_rect(hwnd);

        // Fullscreen and back: the same fitted box, not the one of the first start.
        ASSERT_TRUE(window->set_fullscreen(true).ok());
        ASSERT_TRUE(window->set_decorations(false).ok());
        pump();
        EXPECT_EQ(window_rect(hwnd), primary_monitor().rcMonitor);
        ASSERT_TRUE(window->set_fullscreen(false).ok());
        ASSERT_TRUE(window->set_decorations(true).ok());
        pump();
        EXPECT_EQ(window_rect(hwnd), framed);
    }
}

TEST_F(SmallScreen, WindowedStartKeepsTheFrameOnScreen) {
    WindowPlan plan = game_window_plan();
    plan.fullscreen = false;
    plan.decorations = true;
    auto window = open(plan);
    ASSERT_TRUE(window);
    expect_framed_window_on_screen(window->handle(), false);
}

// The same at 144 DPI (150 % scaling), where 960 x 600 logical pixels are
// 1440 x 900 physical and cannot fit: the caption stays on screen.
TEST(SmallScreenAtHighDpi, PassesAt144Dpi) {
    if (std::getenv("VELORIA_TEST_DPI") != nullptr) GTEST_SKIP() << "already the child run";
    constexpr const wchar_t* kDesktopKey = L"Control Panel\\Desktop";
    const DWORD high_dpi = 144;
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kDesktopKey, L"LogPixels", REG_DWORD, &high_dpi,
                              sizeof high_dpi),
              ERROR_SUCCESS);
    wchar_t own[MAX_PATH];
    GetModuleFileNameW(nullptr, own, MAX_PATH);
    std::wstring command = std::wstring(L"\"") + own + L"\" --gtest_filter=SmallScreen.*";
    SetEnvironmentVariableW(L"VELORIA_TEST_DPI", L"144");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                        nullptr, &startup, &process);
    SetEnvironmentVariableW(L"VELORIA_TEST_DPI", nullptr);
    DWORD status = 1;
    if (started) {
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &status);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kDesktopKey, L"LogPixels");
    ASSERT_TRUE(started);
    EXPECT_EQ(status, 0u) << "the small-screen tests failed at 144 DPI (see their output above)";
}

}  // namespace
}  // namespace veloria::host::win32
