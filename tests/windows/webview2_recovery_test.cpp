// The whole client on the stand-in runtime when its page dies or cannot load:
// the runtime raises the event, the core decides, the host reloads or shows
// the built-in page.
#include <windows.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/windows/webview2/webview2_abi.hpp"
#include "host/windows/webview2/webview2_provider.hpp"
#include "host/windows/win32/win32_backend.hpp"
#include "main/startup.hpp"
#include "stand_in_control.h"
#include "stand_in_journal.hpp"

using nlohmann::json;
namespace wv2 = veloria::host::wv2;

namespace {

// The runtime events below are raised for this page, and web messages are posted as coming from
// it. The expected tables repeat the same address as narrow text, so a change here has to be made
// there too.
constexpr const wchar_t* kGamePage = L"https://veloria.example/hra/hra.html";

// What the host asked of the web view after one thing the runtime did.
struct Reaction {
    std::string what;
    int handlers = 0;
    int reloads = 0;
    std::vector<std::string> pages;  // NavigateToString texts
};

// A timer callback gets no user data, so the test leaves its backend here for the callback to
// quit. It points at a local of the running test and is valid only until that test returns.
veloria::host::win32::Win32Backend* g_backend = nullptr;
// Filled in play order and compared by index with the expected table, so both must list the cases
// in the same order.
std::vector<Reaction> g_reactions;
bool g_played = false;

// Callers raise the event inside the second argument, so it has already happened when the body
// reads the journal. Clearing the journal afterwards makes the next reaction start from nothing.
Reaction reaction(std::string what, int handlers) {
    Reaction r{std::move(what), handlers, 0, {}};
    for (const auto& [call, args] : veloria::testing::journal_lines()) {
        if (call == "WebView.Reload") ++r.reloads;
        if (call == "WebView.NavigateToString") r.pages.push_back(args[0]);
    }
    standin_clear_journal();
    return r;
}

// Runs on the client's own message loop while run_client blocks the test. A timer without a window
// gets its id from the system, so the one passed in is the one to kill.
void CALLBACK play_runtime(HWND, UINT, UINT_PTR timer, DWORD) {
    // The trailing space keeps WebView.NavigateToString from matching. Until the first real
    // navigation is journaled the callback just returns, and the timer tries again 20 ms later.
    if (std::string(standin_journal()).find("WebView.Navigate ") == std::string::npos) return;
    ::KillTimer(nullptr, timer);
    g_played = true;
    // Drops the start-up calls, which would otherwise be counted in the first reaction.
    standin_clear_journal();
    auto fail_process = [](const char* what, wv2::COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
        g_reactions.push_back(reaction(what, standin_process_failed(kind)));
    };
    auto fail_navigation = [](const char* what, wv2::COREWEBVIEW2_WEB_ERROR_STATUS status) {
        g_reactions.push_back(reaction(what, standin_navigation_failed(kGamePage, status)));
    };
    fail_process("gpu process", wv2::COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED);
    fail_process("frame renderer", wv2::COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED);
    fail_process("first crash", wv2::COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
    // A busy renderer is not a dead one: one report changes nothing.
    fail_process("busy renderer", wv2::COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE);
    // The order matters: the first renderer exit is expected to cost one reload, and this one, in
    // the same run, to bring up the built-in page instead. The busy report between them must not
    // alter that.
    fail_process("second crash", wv2::COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
    fail_navigation("cancelled", wv2::COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED);
    fail_navigation("http error page", wv2::COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN);
    fail_navigation("no name", wv2::COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED);
    fail_navigation("bad certificate", wv2::COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID);
    // window.stop() on a page that loaded ends its navigation "aborted": the
    // game stays.
    standin_navigation_starting(kGamePage);
    standin_clear_journal();
    g_reactions.push_back(reaction("stopped after load", standin_page_stopped()));
    // A navigation that turns into a download ends "aborted": no page for it.
    standin_navigation_starting(L"https://veloria.example/files/scores.txt");
    standin_download_starting(L"https://veloria.example/files/scores.txt", L"C:\\scores.txt");
    standin_clear_journal();
    // This case bypasses fail_navigation because that lambda passes the game page as the URL,
    // while here it is null.
    g_reactions.push_back(reaction(
        "download", standin_navigation_failed(nullptr, wv2::COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED)));
    // Ends the message loop so that run_client returns; the 0 is the status the test checks.
    g_backend->quit(0);
}

// The variant and URL the core wrote into a built-in page.
json page_data(const std::string& html) {
    const std::string mark = "const data = ";
    const auto at = html.find(mark);
    // Without the marker the result is JSON null, and looking up a key in a const null value
    // throws, which fails the test.
    if (at == std::string::npos) return nullptr;
    // JSON escapes line breaks inside strings, so the first semicolon followed by a newline ends
    // the statement, not the data.
    const auto end = html.find(";\n", at);
    // The marker is 13 characters long: found at 100 with the end at 160, the parsed text starts
    // at 113 and has 47 characters.
    return json::parse(html.substr(at + mark.size(), end - at - mark.size()));
}

TEST(WebView2Recovery, CrashesAndUnreachableHostsAsTheCoreDecides) {
    // The journal outlives a single test. A navigation left by an earlier one would let the timer
    // callback start before this client has loaded its page.
    standin_clear_journal();
    veloria::host::win32::Win32Backend backend(
        veloria::host::win32::webview2_provider("com.brightmere.veloria.test"));
    g_backend = &backend;
    ::SetTimer(nullptr, 0, 20, play_runtime);
    const int status =
        veloria::main::run_client(backend, [] { return std::optional<veloria::definition::RgbaImage>{}; });
    EXPECT_EQ(status, 0);
    // Separates a client that ended early from one that reacted wrongly, before the reactions are
    // compared.
    ASSERT_TRUE(g_played);

    struct Expected {
        const char* what;
        int reloads;
        const char* variant;  // built-in page shown, or none
        const char* url;
    };
    const Expected expected[] = {
        {"gpu process", 0, nullptr, nullptr},
        {"frame renderer", 0, nullptr, nullptr},
        {"first crash", 1, nullptr, nullptr},
        {"busy renderer", 0, nullptr, nullptr},
        {"second crash", 0, "crashed", "https://veloria.example/hra/hra.html"},
        {"cancelled", 0, nullptr, nullptr},
        {"http error page", 0, nullptr, nullptr},
        {"no name", 0, "unreachable", "https://veloria.example/hra/hra.html"},
        {"bad certificate", 0, "insecure", "https://veloria.example/hra/hra.html"},
        {"stopped after load", 0, nullptr, nullptr},
        {"download", 0, nullptr, nullptr},
    };
    // Must stop the test on a mismatch, since the loop indexes both lists with the same i.
    ASSERT_EQ(g_reactions.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const Reaction& got = g_reactions[i];
        SCOPED_TRACE(got.what);
        // Catches a table whose rows have drifted from the play order.
        EXPECT_EQ(got.what, expected[i].what);
        EXPECT_EQ(got.handlers, 1) << "the host listens once";
        EXPECT_EQ(got.reloads, expected[i].reloads);
        if (!expected[i].variant) {
            EXPECT_TRUE(got.pages.empty());
            continue;
        }
        ASSERT_EQ(got.pages.size(), 1u);
        const json data = page_data(got.pages[0]);
        EXPECT_EQ(data["variant"], expected[i].variant);
        EXPECT_EQ(data["url"], expected[i].url);
    }
}

// ---- The browser process exits under the real core ------------------------

struct ExitOutcome {
    bool played = false;
    bool close_held = false;        // WM_CLOSE while the page listens, before any exit
    std::vector<std::string> first;   // Navigate targets after the first exit
    int first_pages = 0;              // built-in pages after the first exit
    json second_page;                 // the built-in page after the second exit
    // Counts success replies to the listen calls; one is expected from each of the two pages.
    int listens_answered = 0;
    bool closed_after_exit = false;   // WM_CLOSE right after the second exit
};
ExitOutcome g_exits;

// Widens byte by byte, which is right for ASCII text only.
std::wstring wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// The play callbacks hold up the client's loop while they run, so they dispatch its messages from
// here. It does not report a timeout; callers find out from what was recorded.
void pump_until(const std::function<bool()>& done) {
    // With no messages arriving, 400 rounds of 10 ms give up after about 4 seconds, so a missing
    // reaction fails the test rather than hanging it.
    for (int round = 0; round < 400 && !done(); ++round) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG message{};
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
}

// Compares whole call names, so asking for WebView.Navigate does not find
// WebView.NavigateToString.
bool journal_has(const char* call) {
    for (const auto& [name, args] : veloria::testing::journal_lines())
        if (name == call) return true;
    return false;
}

// The page registers a listener for close requests, as a close handler does.
void listen_for_close(const std::string& key) {
    const json call = {{"cmd", "plugin:event|listen"},
                       {"callback", 41},
                       {"error", 42},
                       {"key", key},
                       {"payload",
                        {{"event", "veloria:close-requested"},
                         {"target", {{"kind", "Window"}, {"label", "main"}}},
                         {"handler", 7},
                         {"holdsClose", true}}}};
    // Cleared before posting, so that the wait and the count below see only replies to this
    // message.
    standin_clear_journal();
    standin_post_web_message(kGamePage, wide(call.dump()).c_str());
    pump_until([] { return !veloria::testing::executed_scripts().empty(); });
    // Callback 41 is the success id sent above; a reply through the error id 42 is not counted.
    for (const auto& script : veloria::testing::executed_scripts())
        if (script.find("runCallback(41") != std::string::npos) ++g_exits.listens_answered;
}

// The page answers the close it was asked about: it keeps the window.
void prevent_close(const std::string& key) {
    const json call = {{"cmd", "plugin:window|close"},
                       {"callback", 43},
                       {"error", 44},
                       {"key", key},
                       {"payload", {{"label", "main"}, {"answer", "prevent"}}}};
    standin_clear_journal();
    standin_post_web_message(kGamePage, wide(call.dump()).c_str());
    pump_until([] { return !veloria::testing::executed_scripts().empty(); });
}

// Plays listen, held close, exit, listen again, exit and close in one run. It never calls quit:
// the run is meant to end because the last close destroys the window.
void CALLBACK play_exits(HWND, UINT, UINT_PTR timer, DWORD) {
    if (!journal_has("WebView.Navigate")) return;
    ::KillTimer(nullptr, timer);
    g_exits.played = true;
    // Read before the helpers clear the journal, and used again for the page that follows the
    // first exit.
    const std::string key = veloria::testing::key_from_scripts();
    const HWND game = ::GetParent(standin_controller_parent());

    listen_for_close(key);
    ::SendMessageW(game, WM_CLOSE, 0, 0);
    // SendMessage returns only after the window has handled the close, so the check needs no
    // pumping.
    g_exits.close_held = ::IsWindow(game) != FALSE;
    // A close still waiting for the page's answer would end with the page.
    prevent_close(key);

    standin_clear_journal();
    standin_process_failed(wv2::COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
    // Waits for either outcome, so a built-in page shown by mistake is recorded at once instead of
    // running into the timeout.
    pump_until([] { return journal_has("WebView.Navigate") || journal_has("WebView.NavigateToString"); });
    for (const auto& [call, args] : veloria::testing::journal_lines()) {
        if (call == "WebView.Navigate") g_exits.first.push_back(args[0]);
        if (call == "WebView.NavigateToString") ++g_exits.first_pages;
    }

    // The new page listens again; the browser exits again soon after.
    int rounds = 0;
    // The condition is tested before each round and turns true on the 21st test, which gives 20
    // rounds, about 200 ms when idle.
    pump_until([&] { return ++rounds > 20; });  // the navigation commits
    listen_for_close(key);
    standin_clear_journal();
    // Nothing is pumped between this exit and the close, so the close arrives before any posted
    // recovery work could run.
    standin_process_failed(wv2::COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
    ::SendMessageW(game, WM_CLOSE, 0, 0);
    g_exits.closed_after_exit = ::IsWindow(game) == FALSE;
    // If the close was held after all, the window is destroyed by hand so the client can still end
    // and the test can report it.
    if (!g_exits.closed_after_exit) {
        pump_until([] { return journal_has("WebView.NavigateToString"); });
        ::DestroyWindow(game);
    }
}

TEST(WebView2Recovery, BrowserExitsAsTheCoreDecides) {
    standin_clear_journal();
    veloria::host::win32::Win32Backend backend(
        veloria::host::win32::webview2_provider("com.brightmere.veloria.test"));
    ::SetTimer(nullptr, 0, 20, play_exits);
    const int status =
        veloria::main::run_client(backend, [] { return std::optional<veloria::definition::RgbaImage>{}; });
    EXPECT_EQ(status, 0);
    ASSERT_TRUE(g_exits.played);
    // One reply per page; fewer would mean that a close was tried with no listener registered.
    EXPECT_EQ(g_exits.listens_answered, 2);
    EXPECT_TRUE(g_exits.close_held) << "a page that listens holds the close";
    EXPECT_EQ(g_exits.first, std::vector<std::string>{"https://veloria.example/hra/hra.html"})
        << "the first exit: a new web view on the start page";
    EXPECT_EQ(g_exits.first_pages, 0);
    EXPECT_TRUE(g_exits.closed_after_exit) << "the page went with its browser: the close is not held";
}

std::vector<std::string> g_pages;
std::vector<std::string> g_navigations;

void CALLBACK play_two_exits(HWND, UINT, UINT_PTR timer, DWORD) {
    if (!journal_has("WebView.Navigate")) return;
    ::KillTimer(nullptr, timer);
    // Each pass clears the journal first, so its wait cannot end on the navigation of the pass
    // before. Results of both passes collect in the same two lists.
    for (int exit = 0; exit < 2; ++exit) {
        standin_clear_journal();
        standin_process_failed(wv2::COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
        pump_until([] { return journal_has("WebView.Navigate") || journal_has("WebView.NavigateToString"); });
        for (const auto& [call, args] : veloria::testing::journal_lines()) {
            if (call == "WebView.Navigate") g_navigations.push_back(args[0]);
            if (call == "WebView.NavigateToString") g_pages.push_back(args[0]);
        }
    }
    g_backend->quit(0);
}

// Sends no close after the second exit, so the client lives long enough to show its page.
TEST(WebView2Recovery, ASecondBrowserExitSoonAfterShowsTheCrashedPage) {
    standin_clear_journal();
    veloria::host::win32::Win32Backend backend(
        veloria::host::win32::webview2_provider("com.brightmere.veloria.test"));
    g_backend = &backend;
    ::SetTimer(nullptr, 0, 20, play_two_exits);
    const int status =
        veloria::main::run_client(backend, [] { return std::optional<veloria::definition::RgbaImage>{}; });
    EXPECT_EQ(status, 0);
    // A single entry also proves that the second exit did not navigate again.
    EXPECT_EQ(g_navigations, std::vector<std::string>{"https://veloria.example/hra/hra.html"});
    ASSERT_EQ(g_pages.size(), 1u) << "the second exit shows the crashed page instead of loading again";
    const json data = page_data(g_pages[0]);
    EXPECT_EQ(data["variant"], "crashed");
    EXPECT_EQ(data["url"], "https://veloria.example/hra/hra.html");
}

}  // namespace
