// The game window of the Win32 backend on a real (Wine) desktop: placement,
// borderless fullscreen, frame, minimum size and the close flow. The DPI the
// expectations use comes from VELORIA_TEST_DPI (set with the registry by the
// test's fixture), 96 by default.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "framed_window.hpp"
#include "quiet_sink.hpp"
#include "host/windows/win32/win32_backend.hpp"
#include "host/windows/win32/win32_platform.hpp"
#include "host/windows/win32/win32_window.hpp"
#include "host/windows/win32/window_placement.hpp"

// Drives real windows through one shared Win32Backend and compares what they report with what the
// system says about the same handle. A test calls open(), which creates the window with the
// fixture's RecordingSink, pumps the startup messages and hands over ownership; later events come
// back through the sink's lists. Expected sizes go through expected_dpi() and to_physical(), so
// the same tests hold at more than one scaling. The last test uses that: it reruns the fixture's
// tests in a child process at 144 DPI. Changes are followed by pump() where their effect arrives
// as queued messages.
inline bool operator==(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }
inline void PrintTo(const RECT& r, std::ostream* out) {
    *out << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}

namespace veloria::host::win32 {
namespace {

class RecordingSink : public QuietHostSink {
public:
    bool close_requested(std::string_view label) override {
        // The label is copied into a string, since a view need not outlive the call.
        close_requests.emplace_back(label);
        return allow_close;
    }
    void window_destroyed(std::string_view label) override { destroyed.emplace_back(label); }
    void window_resized(std::string_view, PhysicalSize size) override { resized.push_back(size); }
    void window_moved(std::string_view, PhysicalPosition position) override {
        moved.push_back(position);
    }
    void window_focus_changed(std::string_view, bool focused) override { focus.push_back(focused); }

    // The answer to the next close request: true lets the window be destroyed, false keeps it.
    bool allow_close = true;
    std::vector<std::string> close_requests;
    std::vector<std::string> destroyed;
    std::vector<PhysicalSize> resized;
    std::vector<PhysicalPosition> moved;
    std::vector<bool> focus;
};

// Read from the environment at each call, so the value follows the process: the 144 DPI child gets
// 144, and a run without the variable gets 96.
unsigned expected_dpi() {
    const char* value = std::getenv("VELORIA_TEST_DPI");
    return value != nullptr ? static_cast<unsigned>(std::atoi(value)) : 96;
}

// Sizes are logical: 1280 x 720 means 1920 x 1080 pixels at 144 DPI. The window starts in
// fullscreen without a frame, so inner_size shows once a test leaves fullscreen.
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

RECT window_rect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

// GetClientRect always starts at (0,0), so both corners are mapped to screen coordinates, with the
// RECT treated as two points. A 1280 x 720 client area placed at (320,160) gives
// (320,160)-(1600,880).
RECT client_screen_rect(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

MONITORINFO primary_monitor() {
    MONITORINFO info{};
    // GetMonitorInfoW fails unless the size is set first.
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
    return info;
}

// One bit of the mask is enough. WS_CAPTION includes WS_BORDER, so even a thin border counts as a
// frame.
bool has_frame(HWND window) {
    return (GetWindowLongPtrW(window, GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME)) != 0;
}

// Lets queued messages (size, position, frame changes) run.
using testing::pump;

class GameWindowTest : public ::testing::Test {
protected:
    // One backend and event loop serve all tests of the suite, while the window and the sink are
    // new for each test.
    static void SetUpTestSuite() {
        backend_ = std::make_unique<Win32Backend>();
        ASSERT_TRUE(backend_->create_event_loop().ok());
    }
    static void TearDownTestSuite() { backend_.reset(); }

    std::unique_ptr<Win32Window> open(const WindowPlan& plan) {
        auto made = backend_->create_window(plan, sink_);
        // An EXPECT, because ASSERT macros cannot be used in a function that returns a value.
        // Failure gives null, and the tests assert on the pointer before using it.
        EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.error().message);
        if (!made.ok()) return nullptr;
        pump();
        // The cast is unchecked and relies on this backend making Win32Window objects. Ownership
        // passes straight to the new pointer.
        return std::unique_ptr<Win32Window>(static_cast<Win32Window*>(made.value().release()));
    }

    static inline std::unique_ptr<Win32Backend> backend_;
    // A window is a local of the test body, so it goes away before this member and can still call
    // the sink while it is being destroyed.
    RecordingSink sink_;
};

TEST_F(GameWindowTest, RunsAtTheExpectedDpi) {
    WindowDc screen(nullptr);
    // The scaled expectations in the other tests rest on this: it shows that the DPI they assume
    // is the one the system applies.
    EXPECT_EQ(static_cast<unsigned>(GetDeviceCaps(screen.get(), LOGPIXELSX)), expected_dpi());
}

TEST_F(GameWindowTest, StartsFramelessOverTheWholeMonitor) {
    auto window = open(game_window_plan());
    ASSERT_TRUE(window);
    const HWND hwnd = window->handle();
    EXPECT_TRUE(window->is_fullscreen());
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_FALSE(has_frame(hwnd));
    const RECT monitor = primary_monitor().rcMonitor;
    // Without a frame the outer and client rectangles coincide. Both must match rcMonitor and not
    // rcWork, so the taskbar is covered too.
    EXPECT_EQ(window_rect(hwnd), monitor);
    EXPECT_EQ(client_screen_rect(hwnd), monitor);
    wchar_t title[64] = {};
    GetWindowTextW(hwnd, title, 64);
    EXPECT_STREQ(title, L"Veloria Ascent");
}

TEST_F(GameWindowTest, LeavingFullscreenAndShowingTheFrameCentresTheClientArea) {
    const unsigned dpi = expected_dpi();
    const long width = to_physical(1280, dpi);
    const long height = to_physical(720, dpi);
    const RECT work = primary_monitor().rcWork;
    // On a 1920 x 1040 work area at 96 DPI this gives (320,160). Here it is the client area that
    // is centred, with the frame lying outside this box.
    const PixelPoint origin = centred_origin({work.left, work.top, work.right, work.bottom}, width, height);
    const RECT expected{origin.x, origin.y, origin.x + width, origin.y + height};

    // Both orders the page may use end in the same box.
    for (bool frame_first : {false, true}) {
        SCOPED_TRACE(frame_first ? "frame first" : "fullscreen first");
        auto window = open(game_window_plan());
        ASSERT_TRUE(window);
        const HWND hwnd = window->handle();
        if (frame_first) {
            ASSERT_TRUE(window->set_decorations(true).ok());
        }
        ASSERT_TRUE(window->set_fullscreen(false).ok());
        if (!frame_first) {
            ASSERT_TRUE(window->set_decorations(true).ok());
        }
        pump();
        EXPECT_FALSE(window->is_fullscreen());
        EXPECT_TRUE(has_frame(hwnd));
        // The client box must not depend on the order: adding the frame may not shift or shrink
        // it, whether the window is still fullscreen at that moment or already windowed.
        EXPECT_EQ(client_screen_rect(hwnd), expected);

        // Entering fullscreen again covers the monitor, frame hidden.
        ASSERT_TRUE(window->set_fullscreen(true).ok());
        ASSERT_TRUE(window->set_decorations(false).ok());
        pump();
        EXPECT_EQ(window_rect(hwnd), primary_monitor().rcMonitor);
        EXPECT_FALSE(has_frame(hwnd));
    }
}

TEST_F(GameWindowTest, MinimumClientSizeHoldsAndThereIsNoMaximum) {
    const unsigned dpi = expected_dpi();
    auto window = open(game_window_plan());
    ASSERT_TRUE(window);
    const HWND hwnd = window->handle();
    ASSERT_TRUE(window->set_fullscreen(false).ok());
    ASSERT_TRUE(window->set_decorations(true).ok());
    pump();

    // What a frame drag asks the window for.
    MINMAXINFO limits{};
    // A marker value: it must come back unchanged, which shows that the window sets a minimum and
    // leaves the maximum alone.
    limits.ptMaxTrackSize = {100000, 100000};
    SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    RECT frame{0, 0, 0, 0};
    // Applied to an empty rectangle, this leaves just the frame: left and top turn negative, so
    // right - left is the width of both side borders together.
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)));
    // Track sizes count the whole window while the plan's minimum is for the client area, so the
    // frame is added: at 144 DPI, 1440 plus the borders.
    EXPECT_EQ(limits.ptMinTrackSize.x, to_physical(960, dpi) + (frame.right - frame.left));
    EXPECT_EQ(limits.ptMinTrackSize.y, to_physical(600, dpi) + (frame.bottom - frame.top));
    EXPECT_EQ(limits.ptMaxTrackSize.x, 100000);

    // A resize below the minimum stops at it; a large one is allowed.
    SetWindowPos(hwnd, nullptr, 0, 0, 200, 100, SWP_NOMOVE | SWP_NOZORDER);
    pump();
    RECT client{};
    GetClientRect(hwnd, &client);
    // A client rectangle starts at 0, so right and bottom are its width and height.
    EXPECT_EQ(client.right, to_physical(960, dpi));
    EXPECT_EQ(client.bottom, to_physical(600, dpi));
    // Windows' own ceiling is the screen plus the frame; 2400 x 1500 is below it.
    SetWindowPos(hwnd, nullptr, 0, 0, 2400, 1500, SWP_NOMOVE | SWP_NOZORDER);
    pump();
    // SetWindowPos takes outer sizes, so the outer rectangle is measured here and not the client
    // area.
    EXPECT_EQ(window_rect(hwnd).right - window_rect(hwnd).left, 2400);
    EXPECT_EQ(window_rect(hwnd).bottom - window_rect(hwnd).top, 1500);
}

TEST_F(GameWindowTest, CentreUsesTheWorkArea) {
    auto window = open(game_window_plan());
    ASSERT_TRUE(window);
    const HWND hwnd = window->handle();
    ASSERT_TRUE(window->set_fullscreen(false).ok());
    // Moved off centre first, so that a center() that does nothing would fail. SWP_NOSIZE makes
    // the zero sizes ignored.
    SetWindowPos(hwnd, nullptr, 3, 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ASSERT_TRUE(window->center().ok());
    pump();
    const RECT work = primary_monitor().rcWork;
    const RECT outer = window_rect(hwnd);
    // Unlike the placement after leaving fullscreen, center() places the outer rectangle, so the
    // frame counts in the size.
    const PixelPoint origin = centred_origin({work.left, work.top, work.right, work.bottom},
                                             outer.right - outer.left, outer.bottom - outer.top);
    EXPECT_EQ(outer.left, origin.x);
    EXPECT_EQ(outer.top, origin.y);
}

TEST_F(GameWindowTest, CloseRequestsGoToTheCore) {
    auto window = open(game_window_plan());
    ASSERT_TRUE(window);
    const HWND hwnd = window->handle();

    sink_.allow_close = false;  // a page listener keeps the window
    // SendMessageW runs the window procedure before it returns, so the outcome can be checked at
    // once, without a pump.
    SendMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(sink_.close_requests, std::vector<std::string>{"main"});
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_TRUE(sink_.destroyed.empty());

    sink_.allow_close = true;
    SendMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(sink_.destroyed, std::vector<std::string>{"main"});
    // The object outlives its native window here; a later call must report an error.
    EXPECT_FALSE(window->set_fullscreen(false).ok());
}

TEST_F(GameWindowTest, DroppingTheWindowObjectDestroysItSilently) {
    auto window = open(game_window_plan());
    ASSERT_TRUE(window);
    const HWND hwnd = window->handle();
    window.reset();
    EXPECT_FALSE(IsWindow(hwnd));
    // Destruction is reported when the window closes through WM_CLOSE, as in the test before, and
    // not when the owner drops the object.
    EXPECT_TRUE(sink_.destroyed.empty());
}

TEST_F(GameWindowTest, WindowedStartHonoursTheRequest) {
    WindowPlan plan = game_window_plan();
    plan.fullscreen = false;
    plan.decorations = true;
    plan.resizable = false;
    auto window = open(plan);
    ASSERT_TRUE(window);
    const HWND hwnd = window->handle();
    const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    EXPECT_TRUE(style & WS_CAPTION);
    // A fixed size removes the sizing border but keeps the caption, so the two style bits are
    // checked apart.
    EXPECT_FALSE(style & WS_THICKFRAME);
    RECT client{};
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, to_physical(1280, expected_dpi()));
    EXPECT_EQ(client.bottom, to_physical(720, expected_dpi()));
}

// Goes from edges to position and size: (-1920,0)-(0,1080) becomes position (-1920,0) with size
// 1920 x 1080.
ScreenRect as_screen_rect(const RECT& r) {
    return {{static_cast<int>(r.left), static_cast<int>(r.top)},
            {static_cast<int>(r.right - r.left), static_cast<int>(r.bottom - r.top)}};
}

TEST_F(GameWindowTest, GeometryAndMonitorsInPhysicalPixels) {
    const unsigned dpi = expected_dpi();
    auto window = open(game_window_plan());
    ASSERT_TRUE(window);
    const HWND hwnd = window->handle();
    const MONITORINFO primary = primary_monitor();

    // Fullscreen: the client area is the monitor.
    WindowGeometry geometry = window->geometry();
    EXPECT_EQ(geometry.inner, as_screen_rect(primary.rcMonitor));
    EXPECT_EQ(geometry.outer, as_screen_rect(primary.rcMonitor));
    // 1.0 at 96 DPI and 1.5 at 144.
    EXPECT_DOUBLE_EQ(geometry.scale_factor, dpi / 96.0);
    auto monitor = window->current_monitor();
    ASSERT_TRUE(monitor);
    EXPECT_EQ(monitor->area, as_screen_rect(primary.rcMonitor));
    EXPECT_EQ(monitor->work_area, as_screen_rect(primary.rcWork));
    EXPECT_DOUBLE_EQ(monitor->scale_factor, dpi / 96.0);
    EXPECT_FALSE(monitor->name.empty());
    EXPECT_FALSE(window->state().decorated);

    // Windowed and back, twice: 1280 x 720 logical each time, in physical
    // pixels at this DPI, inside a frame.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(window->set_fullscreen(false).ok());
        ASSERT_TRUE(window->set_decorations(true).ok());
        pump();
        geometry = window->geometry();
        EXPECT_EQ(geometry.inner.size, (PhysicalSize{static_cast<int>(to_physical(1280, dpi)),
                                                     static_cast<int>(to_physical(720, dpi))}));
        EXPECT_EQ(geometry.inner, as_screen_rect(client_screen_rect(hwnd)));
        EXPECT_EQ(geometry.outer, as_screen_rect(window_rect(hwnd)));
        // The outer rectangle must be wider than the inner one, or the frame would not have been
        // counted.
        EXPECT_GT(geometry.outer.size.width, geometry.inner.size.width);
        const WindowState state = window->state();
        EXPECT_TRUE(state.decorated);
        EXPECT_TRUE(state.resizable);
        EXPECT_TRUE(state.maximizable);
        EXPECT_TRUE(state.minimizable);
        EXPECT_TRUE(state.closable);
        EXPECT_TRUE(state.visible);
        EXPECT_TRUE(state.enabled);
        EXPECT_FALSE(state.maximized);
        EXPECT_FALSE(state.always_on_top);
        ASSERT_TRUE(window->set_fullscreen(true).ok());
        ASSERT_TRUE(window->set_decorations(false).ok());
        pump();
        EXPECT_EQ(window->geometry().inner, as_screen_rect(primary.rcMonitor));
    }
    EXPECT_EQ(window->title(), "Veloria Ascent");
    auto web_view = window->webview_bounds();
    EXPECT_FALSE(web_view) << "no web view is plugged into this window";

    Win32Platform platform;
    const auto monitors = platform.monitors();
    ASSERT_FALSE(monitors.empty());
    // Compares whole values, so the window and the platform have to describe the same monitor
    // identically, name and scale factor included.
    EXPECT_NE(std::find(monitors.begin(), monitors.end(), *monitor), monitors.end());
    POINT cursor{};
    GetCursorPos(&cursor);
    EXPECT_EQ(platform.cursor_position(),
              (PhysicalPosition{static_cast<int>(cursor.x), static_cast<int>(cursor.y)}));
}

TEST_F(GameWindowTest, MaximizedStateIsReadFromTheWindow) {
    auto window = open(game_window_plan());
    ASSERT_TRUE(window);
    const HWND hwnd = window->handle();
    ASSERT_TRUE(window->set_fullscreen(false).ok());
    ASSERT_TRUE(window->set_decorations(true).ok());
    pump();
    // Kept to check that leaving the maximized state brings back this exact rectangle.
    const RECT windowed = window_rect(hwnd);

    ASSERT_TRUE(window->set_maximized(true).ok());
    pump();
    EXPECT_TRUE(IsZoomed(hwnd));
    EXPECT_TRUE(window->state().maximized);
    ASSERT_TRUE(window->set_maximized(false).ok());
    pump();
    EXPECT_FALSE(window->state().maximized);
    EXPECT_EQ(window_rect(hwnd), windowed);

    // What the user does with the window shows too.
    ShowWindow(hwnd, SW_MAXIMIZE);
    pump();
    // ShowWindow goes around set_maximized(), so a flag remembered from that call would be wrong
    // here; the state has to come from the window.
    EXPECT_TRUE(window->state().maximized);
    ShowWindow(hwnd, SW_MINIMIZE);
    pump();
    EXPECT_TRUE(window->state().minimized);
}

TEST_F(GameWindowTest, ResizesAndMovesAreReported) {
    auto window = open(game_window_plan());
    ASSERT_TRUE(window);
    const HWND hwnd = window->handle();
    ASSERT_TRUE(window->set_fullscreen(false).ok());
    ASSERT_TRUE(window->set_decorations(true).ok());
    pump();
    // Creating the window and leaving fullscreen may already have been reported. Clearing the
    // lists ties what follows to the SetWindowPos call.
    sink_.resized.clear();
    sink_.moved.clear();

    SetWindowPos(hwnd, nullptr, 40, 30, 1500, 1000, SWP_NOZORDER | SWP_NOACTIVATE);
    pump();
    ASSERT_FALSE(sink_.resized.empty());
    ASSERT_FALSE(sink_.moved.empty());
    // 1500 x 1000 is the outer size, but the sink gets the client size, so the report is compared
    // with geometry() and not with those numbers. The position reported is the outer corner.
    EXPECT_EQ(sink_.resized.back(), window->geometry().inner.size);
    EXPECT_EQ(sink_.moved.back(), (PhysicalPosition{40, 30}));

    // Minimizing is no resize of the page's area.
    sink_.resized.clear();
    ShowWindow(hwnd, SW_MINIMIZE);
    pump();
    // Passes with no report at all; one that does come must not carry the zero width of a
    // minimized window.
    for (const PhysicalSize& size : sink_.resized) EXPECT_GT(size.width, 0);
}

TEST_F(GameWindowTest, DelayedWorkRunsOnTheLoopAfterItsDelay) {
    bool ran = false;
    const DWORD start = GetTickCount();
    backend_->post_delayed(std::chrono::milliseconds(30), [&] { ran = true; });
    // Posting must not run the work in place, even before the loop turns.
    EXPECT_FALSE(ran);
    // One pump sleeps three times 20 ms, so this waits about six seconds at most before giving up.
    for (int i = 0; i < 100 && !ran; ++i) pump();
    EXPECT_TRUE(ran);
    // GetTickCount moves in steps of 10 to 16 ms, so the bound sits a little below the 30 ms asked
    // for. The unsigned difference stays right when the counter wraps.
    EXPECT_GE(GetTickCount() - start, 25u) << "not before its delay";
}

}  // namespace
}  // namespace veloria::host::win32

namespace veloria::host::win32 {
namespace {

// Runs this program's window tests again in a child process at 144 DPI (150 %
// scaling), set through the registry value Windows and Wine read at start.
TEST(GameWindowAtHighDpi, PassesAt144Dpi) {
    if (std::getenv("VELORIA_TEST_DPI") != nullptr) GTEST_SKIP() << "already the child run";
    constexpr const wchar_t* kDesktopKey = L"Control Panel\\Desktop";
    DWORD previous = 0;
    DWORD size = sizeof previous;
    // Remembers whether the value existed at all, because restoring an absent value means deleting
    // it, not writing 0.
    const bool had_value = RegGetValueW(HKEY_CURRENT_USER, kDesktopKey, L"LogPixels",
                                        RRF_RT_REG_DWORD, nullptr, &previous, &size) == ERROR_SUCCESS;
    const DWORD high_dpi = 144;
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kDesktopKey, L"LogPixels", REG_DWORD, &high_dpi,
                              sizeof high_dpi),
              ERROR_SUCCESS);

    wchar_t own[MAX_PATH];
    GetModuleFileNameW(nullptr, own, MAX_PATH);
    // The quotes keep a path with spaces in one piece. The filter matches the fixture's tests and
    // not this one, so the child does not start a child of its own.
    std::wstring command = std::wstring(L"\"") + own + L"\" --gtest_filter=GameWindowTest.*";
    // Set in this process because the child inherits its environment, and removed right after the
    // start so that tests still to run here expect 96 again.
    SetEnvironmentVariableW(L"VELORIA_TEST_DPI", L"144");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
    // constant.
    const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0,
                                        nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableW(L"VELORIA_TEST_DPI", nullptr);
    // Starts as a failure, so a child that never ran cannot look like a pass.
    DWORD status = 1;
    if (started) {
        // The registry value has to stay in place until the child is done, so the wait comes
        // before the restore below.
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &status);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    // The user's setting is put back before the assertions, since a failed ASSERT returns at once
    // and would leave the desktop at 144 DPI.
    if (had_value) {
        RegSetKeyValueW(HKEY_CURRENT_USER, kDesktopKey, L"LogPixels", REG_DWORD, &previous,
                        sizeof previous);
    } else {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kDesktopKey, L"LogPixels");
    }
    ASSERT_TRUE(started);
    EXPECT_EQ(status, 0u) << "the window tests failed at 144 DPI (see their output above)";
}

}  // namespace
}  // namespace veloria::host::win32
