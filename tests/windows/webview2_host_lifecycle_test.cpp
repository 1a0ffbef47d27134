// The web view's life as the runtime documents it: closed by the page's
// window.close(), closed by its browser process's exit and made again, a
// renderer that stops answering, and a window that is minimised.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/windows/webview2/webview2_abi.hpp"
#include "host/windows/webview2/webview2_provider.hpp"
#include "host/windows/win32/win32_backend.hpp"
#include "quiet_sink.hpp"
#include "stand_in_control.h"
#include "webview2_host_fixture.hpp"

namespace {

using namespace veloria::testing::webview2_host;
using veloria::host::wv2::UnresponsiveChoice;

// Compares whole names, unlike calls_named, so a longer call that starts the same is not counted.
std::size_t count_of(const std::vector<std::string>& calls, const std::string& call) {
    return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), call));
}

// The texts come in the order of registration, so comparing two results checks the order of the
// scripts as well as their content.
std::vector<std::string> script_texts() {
    std::vector<std::string> out;
    for (const auto& line : calls_named("WebView.AddScriptToExecuteOnDocumentCreated")) out.push_back(line.args[0]);
    return out;
}

// Holds two replies open, lets the page close itself, then uses each route by which the host might
// still call the runtime. The journal must show the one Controller.Close and nothing after it.
TEST_F(WebView2Host, AfterWindowCloseTheClosedWebViewIsNeverCalledAgain) {
    create();
    // Answers on their way to the page and to one of its frames.
    sink_.answer_channel = nullptr;
    ASSERT_EQ(standin_post_web_message(L"https://veloria.example/hra/hra.html", L"{}"), 1);
    const int frame = standin_frame_created(0, L"ads");
    ASSERT_GT(frame, 0);
    ASSERT_EQ(standin_post_frame_web_message(frame, L"https://veloria.example/frame.html", L"{}"), 1);
    // One reply belongs to the page and one to the frame. Both are held because `answer_channel`
    // is empty.
    ASSERT_EQ(sink_.held_replies.size(), 2u);
    // Cleared here so that the exact comparison further down sees nothing from creation or from
    // the two messages.
    standin_clear_journal();

    EXPECT_EQ(standin_close_requested(), 1);
    EXPECT_EQ(standin_web_view_closed(), 1) << "the host closes the controller as the page asked";
    EXPECT_EQ(sink_.closed, std::vector<std::string>{"main"}) << "the core hears that the page let go";
    // The host's own window is gone while the game window lives on: the page can end its view but
    // not the game's window.
    EXPECT_EQ(view_->host_window(), nullptr);
    EXPECT_TRUE(::IsWindow(window_));

    // Everything the window and the core may still ask of the web view.
    view_->evaluate_script("window.__late = 1;");
    // These replies were issued while the web view was open. Running them now must not lead to an
    // ExecuteScript call.
    for (auto& reply : sink_.held_replies) reply("window.__answer = 1;");
    view_->reload();
    view_->show_builtin_page("<p>built-in</p>", kGamePage);
    view_->visibility_changed(false);
    ::SendMessageW(window_, WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 480));
    ::SendMessageW(window_, WM_MOVE, 0, 0);
    ::SendMessageW(window_, WM_SETFOCUS, 0, 0);
    pump_pending();
    EXPECT_EQ(runtime_calls(), std::vector<std::string>{"Controller.Close"});

    // The documented closed state: "most methods will fail".
    EXPECT_EQ(standin_try_execute_script(), kClosedError);
    standin_clear_journal();
    ::DestroyWindow(window_);
    // The handle is dead after DestroyWindow, and null makes TearDown skip it.
    window_ = nullptr;
    EXPECT_TRUE(runtime_calls().empty()) << "the window's end does not call the closed web view";
}

// Goes through three browser exits. The first two each bring a new web view, and the third makes
// the host give up and report the page closed.
TEST_F(WebView2Host, BrowserExitMakesTheWebViewAgainWithTheSameSetUp) {
    create();
    const auto first_scripts = script_texts();
    // Three scripts from setup() and the host's own drop script. The list is kept to compare with
    // what the second web view receives.
    ASSERT_EQ(first_scripts.size(), 4u);
    standin_clear_journal();

    EXPECT_EQ(standin_process_failed(wv2::COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED), 1);
    EXPECT_EQ(sink_.gone, std::vector<std::string>{"main"}) << "the page is gone at once";
    EXPECT_EQ(standin_web_view_closed(), 1);
    // Not even Controller.Close is expected, unlike after window.close(): the exit has already
    // closed the controller.
    EXPECT_TRUE(runtime_calls().empty()) << "nothing calls the closed web view";
    EXPECT_EQ(standin_try_execute_script(), kClosedError);
    standin_clear_journal();
    // Asked between the two web views. The script must neither reach the closed one nor be saved
    // up for the next, which the ExecuteScript count of 0 below checks.
    view_->evaluate_script("window.__meanwhile = 1;");
    view_->reload();

    // The new web view is made from the message loop, not inside the failure event, so the test
    // has to pump. The wait ends at the first Navigate, and 2000 ms is just its limit.
    pump_for(2000, [] { return !calls_named("WebView.Navigate").empty(); });
    const auto calls = runtime_calls();
    EXPECT_EQ(count_of(calls, "CreateCoreWebView2EnvironmentWithOptions"), 1u);
    EXPECT_EQ(count_of(calls, "Environment.CreateCoreWebView2ControllerWithOptions"), 1u);
    EXPECT_EQ(count_of(calls, "WebView.ExecuteScript"), 0u) << "nothing reached the closed one";
    EXPECT_EQ(script_texts(), first_scripts);
    // One filter for each of the two schemes that setup() names.
    EXPECT_EQ(calls_named("WebView.AddWebResourceRequestedFilterWithRequestSourceKinds").size(), 2u);
    // Exactly one registration each on the new web view: with none the event would be lost, with
    // two it would be handled twice.
    for (const char* event : {"add_WindowCloseRequested", "add_NavigationStarting", "add_WebMessageReceived",
                              "add_WebResourceRequested", "add_ProcessFailed", "add_AcceleratorKeyPressed"})
        EXPECT_EQ(count_of(calls, event), 1u) << event;
    const auto navigations = calls_named("WebView.Navigate");
    ASSERT_EQ(navigations.size(), 1u);
    EXPECT_EQ(navigations[0].args[0], kGamePage) << "the start page again";
    EXPECT_EQ(standin_web_view_closed(), 0);
    EXPECT_EQ(standin_controller_parent(), view_->host_window());
    EXPECT_TRUE(sink_.closed.empty());

    // The new web view works: the page's calls reach the core again.
    sink_.answer_channel = [](const RecordingSink::Channel&) { return std::string("window.__ok = 1;"); };
    EXPECT_EQ(standin_post_web_message(L"https://veloria.example/hra/hra.html", L"{}"), 1);

    // A browser that keeps exiting is given up: the core hears the page let go.
    EXPECT_EQ(standin_process_failed(wv2::COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED), 1);
    // Waits for the second replacement, so that the next exit hits a living web view and not the
    // gap between two.
    pump_for(2000, [] { return standin_web_view_closed() == 0; });
    EXPECT_EQ(standin_web_view_closed(), 0);
    // Cleared before the third exit, so the creation count of 0 below covers just what follows it.
    standin_clear_journal();
    EXPECT_EQ(standin_process_failed(wv2::COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED), 1);
    pump_for(500, [this] { return !sink_.closed.empty(); });
    EXPECT_EQ(sink_.closed, std::vector<std::string>{"main"});
    EXPECT_EQ(count_of(runtime_calls(), "CreateCoreWebView2EnvironmentWithOptions"), 0u);
    EXPECT_EQ(view_->host_window(), nullptr);
}

// Patience is 400 ms, and the pumps are chosen around it: 250 ms stays below the limit and 600 ms
// goes past it.
TEST_F(WebView2Host, ABusyRendererIsWaitedThroughThenThePlayerChooses) {
    // Used up in order, one for each question. A test that expects a third question needs a third
    // answer here, or the index runs past the end.
    std::vector<UnresponsiveChoice> answers = {UnresponsiveChoice::Wait, UnresponsiveChoice::Reload};
    int asked = 0;
    HWND asked_owner = nullptr;
    create([&](wv2::WebViewSetup& s) {
        s.unresponsive.patience = std::chrono::milliseconds(400);
        s.unresponsive.ask = [&](HWND owner) {
            asked_owner = owner;
            return answers[static_cast<std::size_t>(asked++)];
        };
    });
    standin_clear_journal();

    // A short spell that ends by itself: nobody is asked, nothing reloads.
    ASSERT_EQ(standin_renderer_busy(1, 50), 1);
    pump_for(250);
    standin_renderer_busy(0, 0);
    // Longer than the patience: a timer left over from the spell that just ended would fire here
    // and ask.
    pump_for(600);
    ASSERT_EQ(standin_renderer_busy(1, 50), 1);
    // The two busy spells add up to 500 ms, more than the patience, yet nobody is asked: time
    // counts from the start of the current spell.
    pump_for(250);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(sink_.gone.empty()) << "a busy page is not a dead one";
    EXPECT_EQ(calls_named("WebView.Reload").size(), 0u);
    EXPECT_EQ(calls_named("Controller.Close").size(), 0u);

    // Busy on: the player is asked once, and waiting gives another spell.
    pump_for(3000, [&] { return asked == 1; });
    ASSERT_EQ(asked, 1);
    // The question belongs to the game window, not to the host's child window.
    EXPECT_EQ(asked_owner, window_);
    // 250 ms after the answer is still within the new 400 ms spell, so there is no second question
    // yet.
    pump_for(250);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(calls_named("Controller.Close").size(), 0u);

    // Still busy: asked again; reloading makes the web view again on its page.
    pump_for(3000, [&] { return asked == 2; });
    ASSERT_EQ(asked, 2);
    pump_for(2000, [] { return !calls_named("WebView.Navigate").empty(); });
    standin_renderer_busy(0, 0);
    const auto calls = runtime_calls();
    // The host must close this controller itself, because a hung renderer leaves it open. After a
    // browser exit there is nothing to close.
    EXPECT_EQ(count_of(calls, "Controller.Close"), 1u);
    EXPECT_EQ(count_of(calls, "CreateCoreWebView2EnvironmentWithOptions"), 1u);
    const auto navigations = calls_named("WebView.Navigate");
    ASSERT_EQ(navigations.size(), 1u);
    EXPECT_EQ(navigations[0].args[0], kGamePage);
    // The core hears of neither a lost renderer nor a closed page, since the host replaces the web
    // view on its own.
    EXPECT_TRUE(sink_.gone.empty());
    EXPECT_TRUE(sink_.closed.empty());
}

// The page is visible when two things hold at once: the window is not minimised and the host was
// last told to show it. Restoring the window must not undo a separate hide.
TEST_F(WebView2Host, TheWebViewIsInvisibleWhileTheWindowIsMinimised) {
    create();
    ASSERT_EQ(standin_page_visible(), 1);
    ::ShowWindow(window_, SW_MINIMIZE);
    pump_pending();
    EXPECT_EQ(standin_page_visible(), 0) << "the page's visibilitychange and throttling follow";
    ::ShowWindow(window_, SW_RESTORE);
    pump_pending();
    EXPECT_EQ(standin_page_visible(), 1);
    // Hidden and restored while hidden: still hidden until shown.
    ::ShowWindow(window_, SW_MINIMIZE);
    view_->visibility_changed(false);
    ::ShowWindow(window_, SW_RESTORE);
    pump_pending();
    view_->visibility_changed(false);
    EXPECT_EQ(standin_page_visible(), 0);
    view_->visibility_changed(true);
    EXPECT_EQ(standin_page_visible(), 1);
}

// ---- The window's close after the page went, through the Win32 backend -------

// A core whose page holds every close while it listens for close requests,
// and lets go when the page goes.
class HoldingSink final : public veloria::host::QuietHostSink {
public:
    // Refuses while the page listens, and counts refused and granted requests alike.
    bool close_requested(std::string_view) override {
        ++close_requests;
        return !page_listens;
    }
    void window_destroyed(std::string_view label) override { destroyed.emplace_back(label); }
    // The page going, its renderer going and a new document each end the hold, since the page that
    // was listening is no longer there.
    void page_closed(std::string_view) override { page_listens = false; }
    void renderer_gone(std::string_view, std::string_view) override { page_listens = false; }
    void document_committed(std::string_view, std::string_view) override { page_listens = false; }

    bool page_listens = false;
    int close_requests = 0;
    std::vector<std::string> destroyed;
};

class WebView2Closing : public ::testing::TestWithParam<const char*> {};

TEST_P(WebView2Closing, TheWindowClosesOnceThePageIsGone) {
    standin_clear_failures();
    standin_clear_journal();
    veloria::host::win32::Win32Backend backend(veloria::host::win32::webview2_provider(kTestIdentifier));
    ASSERT_TRUE(backend.create_event_loop().ok());
    veloria::host::WindowPlan plan;
    plan.label = "main";
    plan.title = "Veloria";
    plan.url = kGamePage;
    plan.inner_size = {800, 600};
    // Declared before `window`, so it outlives the window that reports to it.
    HoldingSink sink;
    auto made = backend.create_window(plan, sink);
    ASSERT_TRUE(made.ok()) << made.error().message;
    auto window = std::move(made.value());
    pump_pending();
    // The controller sits in the host's child window, and the parent of that is the game window.
    const HWND game = ::GetParent(standin_controller_parent());
    ASSERT_TRUE(::IsWindow(game));

    // Set after the pump on purpose: a document committed during it would clear the flag again,
    // and the first close would not be held.
    sink.page_listens = true;  // the page has a close handler
    ::SendMessageW(game, WM_CLOSE, 0, 0);
    ASSERT_TRUE(::IsWindow(game)) << "held while the page can answer";

    const std::string how = GetParam();
    if (how == "window.close()") {
        EXPECT_EQ(standin_close_requested(), 1);
    } else {
        EXPECT_EQ(standin_process_failed(wv2::COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED), 1);
    }
    EXPECT_EQ(standin_web_view_closed(), 1) << "the documented closed state";
    EXPECT_EQ(standin_try_execute_script(), kClosedError);

    ::SendMessageW(game, WM_CLOSE, 0, 0);
    EXPECT_FALSE(::IsWindow(game));
    EXPECT_EQ(sink.destroyed, std::vector<std::string>{"main"});
    // The first WM_CLOSE was refused and the second granted: the host asks the core again after
    // the page has gone.
    EXPECT_EQ(sink.close_requests, 2);
    pump_pending();  // a recreation posted meanwhile finds no window
    window.reset();
}

INSTANTIATE_TEST_SUITE_P(AfterThePageWent, WebView2Closing, ::testing::Values("window.close()", "browser exit"),
                         [](const auto& info) {
                             // Test names allow letters, digits and underscores, so the raw
                             // parameters cannot serve. The first letter picks the name, and a
                             // further parameter needs a name of its own, because duplicates are
                             // rejected.
                             return std::string(info.param[0] == 'w' ? "WindowClose" : "BrowserExit");
                         });

}  // namespace
