// The whole client on the stand-in runtime: the real core behind the WebView2
// host answers the page's calls, over the channel and over the bridge origin.
#include <windows.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/backend.hpp"
#include "host/windows/webview2/webview2_provider.hpp"
#include "host/windows/win32/win32_backend.hpp"
#include "main/startup.hpp"
#include "stand_in_control.h"
#include "stand_in_journal.hpp"

using nlohmann::json;

namespace {

// Expected in two forms: as a quoted script argument over the channel, and as the bare response
// body over the bridge.
constexpr const char* kRefusal = "Command plugin:app|version not allowed by ACL";

// Filled by play_page while the client's loop runs and checked by the test once the loop has
// ended. The statuses start at 0, so a request that was not made cannot pass for a 200.
struct Outcome {
    bool played = false;
    std::string key;
    std::vector<std::string> answers;  // scripts the host ran, in order
    int bridge_status = 0;
    std::string bridge_body;
    int refused_status = 0;
    std::string refused_body;
    int asset_status = 0;
    std::string asset_headers;
};

// A timer callback takes no user data, so it reaches the backend through this pointer. It points
// at a local of the running test, which sets it before starting the timer.
veloria::host::win32::Win32Backend* g_backend = nullptr;
Outcome g_outcome;

using veloria::testing::executed_scripts;
using veloria::testing::journal_lines;
using veloria::testing::key_from_scripts;

// Widens byte by byte, which is right for ASCII only.
std::wstring wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

std::string body() {
    size_t size = 0;
    const unsigned char* bytes = standin_response_body(&size);
    return std::string(reinterpret_cast<const char*>(bytes), size);
}

// The error id is the callback id plus one: call 30 is answered as 30 on success and as 31 on
// refusal. Callers therefore leave gaps between ids.
void post_call(const wchar_t* source, int callback, const std::string& key) {
    const json message = {{"cmd", "plugin:app|version"}, {"callback", callback}, {"error", callback + 1},
                          {"key", key},                  {"payload", json::object()}};
    standin_post_web_message(source, wide(message.dump()).c_str());
}

// Runs its own message loop because the caller sits inside a timer callback, where the outer loop
// cannot dispatch. Without messages it gives up after 500 waits of 10 ms, about 5 seconds.
void wait_for_answers(std::size_t count) {
    // Bounded: a missing answer fails the test instead of hanging it.
    for (int round = 0; round < 500 && executed_scripts().size() < count; ++round) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG message{};
        // Empties the queue each round, because the wait above wakes for new messages, not for
        // ones already seen and left there.
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
}

// Runs on each timer tick and plays the page's part once the host has navigated.
void CALLBACK play_page(HWND, UINT, UINT_PTR timer, DWORD) {
    bool navigated = false;
    for (const auto& line : journal_lines()) navigated = navigated || line.first == "WebView.Navigate";
    // Returns with the timer still running, so the next tick looks again.
    if (!navigated) return;
    ::KillTimer(nullptr, timer);
    // The timer had to be stopped by now: wait_for_answers dispatches messages, and another tick
    // would enter this function a second time.
    Outcome& out = g_outcome;
    out.played = true;
    // Read before the journal is cleared; after that, the executed scripts are answers to the
    // calls below and can be counted.
    out.key = key_from_scripts();
    standin_clear_journal();

    // Callbacks 10 and 20 come from two accepted pages. The next three keep the right key but
    // change the source: another host, plain http, and none. Number 60 has the right page and a
    // wrong key.
    post_call(L"https://veloria.example/hra/hra.html", 10, out.key);
    post_call(L"https://www.veloria.example/lobby", 20, out.key);
    post_call(L"https://evil.example/", 30, out.key);
    post_call(L"http://veloria.example/hra/hra.html", 40, out.key);
    post_call(L"", 50, out.key);
    post_call(L"https://veloria.example/hra/hra.html", 60, "wrong-key-000000000");
    // Over the bridge's limit: the head is still read and the call's error
    // answered, instead of the call being dropped.
    std::string oversized = R"({"cmd":"plugin:app|version","callback":70,"error":71,"key":")" + out.key +
                            R"(","payload":")";
    // Pads the whole text, head included, to 16 characters over the read limit; the closing quote
    // and brace come on top, so the message is still complete JSON.
    oversized.resize(veloria::host::kChannelTextReadLimit + 16, 'a');
    oversized += "\"}";
    standin_post_web_message(L"https://veloria.example/hra/hra.html", wide(oversized).c_str());
    // Bytes as one base64 string: a 1 x 1 image from its 8-byte size and pixels.
    standin_post_web_message(
        L"https://veloria.example/hra/hra.html",
        wide(R"({"cmd":"plugin:image|new","callback":80,"error":81,"key":")" + out.key +
             R"(","bytes":true,"payload":"AQAAAAEAAAAJCAcG"})").c_str());
    // Eight calls were posted but seven answers are awaited, because the one with the wrong key
    // gets none.
    wait_for_answers(7);
    out.answers = executed_scripts();

    // Ends with an open Origin header, so each request below appends its own origin and is
    // otherwise the same.
    const std::string headers = "Content-Type: application/json\r\nVeloria-Key: " + out.key +
                                "\r\nVeloria-Callback: 1\r\nVeloria-Error: 2\r\nOrigin: ";
    // The path is the percent-encoded command name: %3A is the colon and %7C the bar, giving
    // plugin:app|version.
    out.bridge_status = standin_request(L"http://velbridge.localhost/plugin%3Aapp%7Cversion", L"POST",
                                        wide(headers + "https://veloria.example").c_str(), "{}", 2);
    out.bridge_body = body();
    out.refused_status = standin_request(L"http://velbridge.localhost/plugin%3Aapp%7Cversion", L"POST",
                                         wide(headers + "https://evil.example").c_str(), "{}", 2);
    out.refused_body = body();
    // Sent without key or origin headers: the page itself is served to a plain GET.
    out.asset_status = standin_request(L"http://velasset.localhost/", L"GET", L"", nullptr, 0);
    out.asset_headers = standin_response_headers();
    // Ends the loop, so that run_client returns to the test with status 0.
    g_backend->quit(0);
}

// Compares the start of each script only. Callers include the comma after the id, so that 60
// cannot match 600.
bool answered(const std::vector<std::string>& scripts, const std::string& start) {
    for (const auto& s : scripts)
        if (s.rfind(start, 0) == 0) return true;
    return false;
}

TEST(WebView2Core, PageCallsAreAnsweredAsTheCoreDecides) {
    // A navigation left in the journal by an earlier test would make play_page start before this
    // page exists.
    standin_clear_journal();
    veloria::host::win32::Win32Backend backend(
        veloria::host::win32::webview2_provider("com.brightmere.veloria.test"));
    g_backend = &backend;
    ::SetTimer(nullptr, 0, 20, play_page);
    // The timer has no window, so its ticks arrive in this thread's queue and play_page runs
    // inside this call.
    const int status = veloria::main::run_client(backend, [] { return std::optional<veloria::definition::RgbaImage>{}; });
    EXPECT_EQ(status, 0);
    // Without this stop, the checks below would run on default values.
    ASSERT_TRUE(g_outcome.played);
    EXPECT_EQ(g_outcome.key.size(), 20u);

    const auto& scripts = g_outcome.answers;
    const std::string call = "window.__veloriaShellCore.runCallback(";
    EXPECT_TRUE(answered(scripts, call + "10, \"1.0.1\")")) << json(scripts).dump(1);
    EXPECT_TRUE(answered(scripts, call + "20, \"1.0.1\")")) << json(scripts).dump(1);
    // These are error ids, one above callbacks 30, 40 and 50. Dumping the text as JSON adds the
    // quotes it has as a script argument.
    for (int refused : {31, 41, 51})
        EXPECT_TRUE(answered(scripts, call + std::to_string(refused) + ", " + json(kRefusal).dump() + ")"))
            << refused << " in " << json(scripts).dump(1);
    // Neither the success id nor the error id may appear: a wrong key is met with silence, not
    // with a refusal.
    EXPECT_FALSE(answered(scripts, call + "60,"));
    EXPECT_FALSE(answered(scripts, call + "61,"));
    EXPECT_TRUE(answered(scripts, call + "71, \"arguments exceed the bridge limit of 33554432 bytes\")"))
        << json(scripts).dump(1).substr(0, 2000);
    EXPECT_TRUE(answered(scripts, call + "80, ")) << json(scripts).dump(1).substr(0, 2000);

    EXPECT_EQ(g_outcome.bridge_status, 200);
    EXPECT_EQ(g_outcome.bridge_body, "\"1.0.1\"");
    EXPECT_NE(g_outcome.refused_status, 200);
    EXPECT_EQ(g_outcome.refused_body, kRefusal);
    EXPECT_EQ(g_outcome.asset_status, 200);
    // The line break is part of the match, so a longer origin that merely starts the same would
    // fail.
    EXPECT_NE(g_outcome.asset_headers.find("Access-Control-Allow-Origin: https://veloria.example\n"), std::string::npos)
        << g_outcome.asset_headers;
    EXPECT_NE(g_outcome.asset_headers.find("Content-Type: text/html"), std::string::npos) << g_outcome.asset_headers;
}

// The game page holds the window's close with a listener, then reloads: the
// reloaded page holds nothing, so the next close goes through.
struct ReloadOutcome {
    bool played = false;
    int listen_status = 0;
    bool open_after_held_close = false;
    bool delivered = false;
    // Starts as true, so a callback that never got this far cannot pass for a closed window.
    bool open_after_reload_close = true;
};
ReloadOutcome g_reload;

// Plays four steps in order: listen with a hold, close, navigate, close again. The two closes are
// the same message, so the navigation between them is what makes the difference.
void CALLBACK play_reload(HWND, UINT, UINT_PTR timer, DWORD) {
    bool navigated = false;
    for (const auto& line : journal_lines()) navigated = navigated || line.first == "WebView.Navigate";
    if (!navigated) return;
    ::KillTimer(nullptr, timer);
    ReloadOutcome& out = g_reload;
    out.played = true;
    const std::string key = key_from_scripts();
    // The controller's parent is a child window, while WM_CLOSE has to go to the top-level window
    // above it.
    const HWND game = ::GetAncestor(standin_controller_parent(), GA_ROOT);
    standin_clear_journal();

    const std::string headers = "Content-Type: application/json\r\nVeloria-Key: " + key +
                                "\r\nVeloria-Callback: 1\r\nVeloria-Error: 2\r\nOrigin: https://veloria.example";
    const std::string listen =
        R"({"event":"veloria:close-requested","target":{"kind":"Window","label":"main"},"handler":77,"holdsClose":true})";
    out.listen_status = standin_request(L"http://velbridge.localhost/plugin%3Aevent%7Clisten", L"POST",
                                        wide(headers).c_str(), listen.data(), listen.size());
    ::SendMessageW(game, WM_CLOSE, 0, 0);
    // SendMessageW returns once the window has handled the close, so the window's state can be
    // read at once.
    out.open_after_held_close = ::IsWindow(game) != FALSE;
    // The journal was cleared before the listener was added, so a delivery to handler 77 found
    // here belongs to the held close.
    for (const auto& delivery : veloria::testing::delivered_events())
        out.delivered = out.delivered || veloria::testing::delivers_to(delivery, 77);

    // The address is the same as before, so the start of a navigation alone must release the hold,
    // not a change of page.
    standin_navigation_starting(L"https://veloria.example/hra/hra.html");
    ::SendMessageW(game, WM_CLOSE, 0, 0);
    out.open_after_reload_close = ::IsWindow(game) != FALSE;
    // The window went and ended the loop; if it did not, end it here.
    if (out.open_after_reload_close) g_backend->quit(3);
}

TEST(WebView2Core, AReloadedPageNoLongerHoldsTheClose) {
    standin_clear_journal();
    veloria::host::win32::Win32Backend backend(
        veloria::host::win32::webview2_provider("com.brightmere.veloria.test"));
    g_backend = &backend;
    ::SetTimer(nullptr, 0, 20, play_reload);
    const int status = veloria::main::run_client(backend, [] { return std::optional<veloria::definition::RgbaImage>{}; });
    ASSERT_TRUE(g_reload.played);
    EXPECT_EQ(g_reload.listen_status, 200);
    EXPECT_TRUE(g_reload.open_after_held_close) << "the page's listener holds the close";
    EXPECT_TRUE(g_reload.delivered) << "and hears of it";
    EXPECT_FALSE(g_reload.open_after_reload_close) << "the reloaded page holds nothing";
    // Zero shows that the closing window ended the loop; the fallback in play_reload would have
    // given 3.
    EXPECT_EQ(status, 0);
}

}  // namespace
