// Before any web view: the missing-runtime notice and the host's wait for
// the runtime's answers.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>

#include "host/windows/webview2/webview2_runtime.hpp"
#include "host/windows/webview2/webview2_wait.hpp"
#include "host/windows/win32/wide_text.hpp"
#include "stand_in_control.h"
#include "webview2_host_fixture.hpp"

namespace {

using namespace veloria::testing::webview2_host;

// Checks the steps that come before a web view exists: whether the runtime is found, the notice
// shown when it isn't, and a wait that keeps messages running. The notice blocks its caller, so a
// timer finds the dialog, gathers its texts into g_notice and presses OK. The wait test queues a
// quit message first and expects to find it again afterwards.
struct NoticeSeen {
    bool found = false;
    std::wstring texts;
};
// Global because the timer callback is a plain function pointer and can't capture a local.
NoticeSeen g_notice;

BOOL CALLBACK collect_text(HWND child, LPARAM) {
    wchar_t text[1024] = {};
    ::GetWindowTextW(child, text, 1024);
    g_notice.texts += text;
    // The line break keeps the texts of neighbouring child windows from running together.
    g_notice.texts += L"\n";
    return TRUE;
}

TEST(WebView2Runtime, MissingRuntimeShowsTheNoticeAndFails) {
    standin_set_runtime_missing(1);
    EXPECT_FALSE(wv2::check_runtime_available());
    standin_set_runtime_missing(0);
    EXPECT_TRUE(wv2::check_runtime_available());

    g_notice = {};
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
        HWND dialog = ::FindWindowW(nullptr, L"Error");
        // No dialog yet: the timer stays alive and looks again after 50 ms.
        if (dialog == nullptr) return;
        ::KillTimer(nullptr, id);
        g_notice.found = true;
        ::EnumChildWindows(dialog, collect_text, 0);
        ::PostMessageW(dialog, TDM_CLICK_BUTTON, IDOK, 0);
    });
    // Returns once the timer has closed the notice. The KillTimer after it covers a gate that
    // returned without showing one.
    const auto gate = wv2::runtime_gate(false);
    ::KillTimer(nullptr, timer);
    ASSERT_FALSE(gate.ok());
    EXPECT_EQ(gate.error().message, "Could not find the webview runtime, make sure it is installed");
    ASSERT_TRUE(g_notice.found) << "no notice titled Error";
    const std::string texts = win32::narrow(g_notice.texts);
    for (const char* part : {"Could not find the WebView2 Runtime.",
                             "Make sure it is installed or download it from ",
                             "https://developer.microsoft.com/en-us/microsoft-edge/webview2/",
                             "You may have it installed on another user account, but it is not available for this one."})
        EXPECT_NE(texts.find(part), std::string::npos) << part << " in " << texts;

    EXPECT_TRUE(wv2::runtime_gate(true).ok());
}

TEST(WebView2Wait, AQuitMessageEndsTheWaitAndStaysForTheEventLoop) {
    ::PostQuitMessage(3);
    const auto waited = wv2::pump_until([] { return false; });
    ASSERT_FALSE(waited.ok());
    EXPECT_EQ(waited.error().message, "the event loop ended while waiting for WebView2");
    MSG message{};
    // The quit message must still be queued with its exit code 3, or the real event loop would
    // never end.
    ASSERT_TRUE(::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.wParam, 3u);

    // The condition is false on the first call and true on the second; the posted WM_NULL gives
    // the loop a message to wake on.
    int rounds = 0;
    ::PostMessageW(nullptr, WM_NULL, 0, 0);
    EXPECT_TRUE(wv2::pump_until([&] { return ++rounds > 1; }).ok());
}

}  // namespace
