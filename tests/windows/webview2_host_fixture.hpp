// What the WebView2 host tests share: the stand-in's journal read back, a
// core that records what reaches it, and a game window with a web view in it.
// Named, not file-local, so every file's WebView2Host tests use one fixture.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/windows/webview2/webview2_environment.hpp"
#include "host/windows/webview2/webview2_view.hpp"
#include "host/windows/win32/wide_text.hpp"
#include "stand_in_control.h"
#include "stand_in_journal.hpp"

namespace veloria::testing::webview2_host {

namespace wv2 = veloria::host::wv2;
namespace win32 = veloria::host::win32;
using veloria::host::DragEvent;
using veloria::host::DragKind;
using veloria::host::SchemeRequest;
using veloria::host::SchemeResponder;
using veloria::host::SchemeResponse;
using veloria::host::ScriptSink;
using veloria::host::PhysicalPosition;
using veloria::host::PhysicalSize;
using veloria::host::Theme;
using nlohmann::json;

// Gives the page a `window.ipc` it cannot replace: the property is not writable by default, and
// the object is frozen. `postMessage` passes its argument to the runtime's own channel unchanged.
// setup() lists it first among the scripts.
inline constexpr const char* kChannelScript =
    "Object.defineProperty(window, 'ipc', { value: Object.freeze({ postMessage: s => "
    "window.chrome.webview.postMessage(s) }) });";
inline constexpr const char* kGamePage = "https://veloria.example/hra/hra.html";
inline constexpr const char* kTestIdentifier = "com.brightmere.veloria.test";

// A failed lookup shows as an empty string, because `path` then stays null. The text is copied
// before the shell's buffer is freed, and CoTaskMemFree accepts null, so both outcomes take the
// same way out.
inline std::wstring local_app_data() {
    PWSTR path = nullptr;
    ::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path);
    std::wstring out = path != nullptr ? path : L"";
    ::CoTaskMemFree(path);
    return out;
}

// One recorded call. Tests read `args` by position, such as `args[0]` for the text of a script or
// the address of a navigation.
struct JournalLine {
    std::string call;
    json args;
};

// Reads the journal anew on each call, so a result kept from before is not updated by later calls.
// The arguments are moved out of the lines being walked, not copied.
inline std::vector<JournalLine> journal() {
    std::vector<JournalLine> lines;
    for (auto& [call, args] : veloria::testing::journal_lines()) lines.push_back({call, std::move(args)});
    return lines;
}

// `rfind(prefix, 0) == 0` is a starts-with test, so a name that begins another name matches both.
// Use count_of or position_of where the exact call matters.
inline std::vector<JournalLine> calls_named(const std::string& prefix) {
    std::vector<JournalLine> out;
    for (auto& line : journal())
        if (line.call.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

// Position of the first journal line whose call is `call`; npos when absent.
inline std::size_t position_of(const std::vector<JournalLine>& lines, const std::string& call) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].call == call) return i;
    return std::string::npos;
}

// Empties the thread's queue without waiting, including messages that handlers post while it runs.
// WM_QUIT is taken out like the rest and does not end the loop.
inline void pump_pending() {
    MSG message{};
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

// The core as this backend's tests see it: it records what arrives and
// answers as the test tells it to.
class RecordingSink final : public veloria::host::HostSink {
public:
    struct Scheme {
        std::string label;
        std::string scheme;
        SchemeRequest request;
    };
    struct Channel {
        std::string label;
        std::string text;
        std::optional<std::string> source;
    };

    void scheme_request(std::string_view label, std::string_view scheme, SchemeRequest request,
                        SchemeResponder respond) override {
        // The request is moved into the record first, so the answer must be given the recorded
        // copy. That reference points into `schemes` and may dangle once another request is added.
        // With no `answer_scheme` set, the responder is dropped unused.
        schemes.push_back({std::string(label), std::string(scheme), std::move(request)});
        if (answer_scheme) answer_scheme(schemes.back().request, std::move(respond));
    }
    void channel_message(std::string_view label, std::string_view text, std::optional<std::string> source_url,
                         ScriptSink reply) override {
        // With `answer_channel` set, the reply runs inside this call. Without it, the reply is
        // kept in `held_replies`, so a test can answer after the web view's state has changed.
        channels.push_back({std::string(label), std::string(text), std::move(source_url)});
        if (answer_channel)
            reply(answer_channel(channels.back()));
        else
            held_replies.push_back(std::move(reply));
    }
    bool close_requested(std::string_view) override { return true; }
    void window_destroyed(std::string_view label) override { destroyed.emplace_back(label); }
    void drag_event(std::string_view label, const DragEvent& event) override {
        // `drag_labels` and `drags` grow together: the same index in both describes one event.
        drag_labels.emplace_back(label);
        drags.push_back(event);
    }
    void document_committed(std::string_view label, std::string_view url) override {
        committed.emplace_back(std::string(label) + " " + std::string(url));
    }
    void renderer_gone(std::string_view label, std::string_view) override { gone.emplace_back(label); }
    void page_closed(std::string_view label) override { closed.emplace_back(label); }
    void window_resized(std::string_view, PhysicalSize) override {}
    void window_moved(std::string_view, PhysicalPosition) override {}
    void window_focus_changed(std::string_view, bool) override {}
    void window_scale_changed(std::string_view, double, PhysicalSize) override {}
    void theme_changed(std::string_view, Theme) override {}

    std::function<void(const SchemeRequest&, SchemeResponder)> answer_scheme;
    std::function<std::string(const Channel&)> answer_channel;
    std::vector<Scheme> schemes;
    std::vector<Channel> channels;
    std::vector<ScriptSink> held_replies;  // channel calls not answered yet
    std::vector<std::string> destroyed;
    std::vector<std::string> drag_labels;
    std::vector<DragEvent> drags;
    std::vector<std::string> committed;  // "<label> <url>"
    std::vector<std::string> gone;       // renderer_gone
    std::vector<std::string> closed;     // page_closed
};

// Runs this thread's messages for about `ms` milliseconds, or until `done`.
inline void pump_for(int ms, const std::function<bool()>& done = {}) {
    // The unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
    // 32 ms. `ms` must not be negative, as the cast would make it a wait of weeks.
    const DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < static_cast<DWORD>(ms)) {
        // Checked before each wait, which lasts at most 10 ms, so a condition that no message
        // announces is still noticed soon.
        if (done && done()) return;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        pump_pending();
    }
}

// The calls the host made of the runtime's objects, by journal name.
inline std::vector<std::string> runtime_calls() {
    // Keeps names and drops arguments, in journal order. Entries outside these prefixes are left
    // out, so an empty result means no call on the runtime's objects, not an empty journal.
    std::vector<std::string> out;
    for (auto& line : journal())
        if (line.call.rfind("WebView.", 0) == 0 || line.call.rfind("Controller.", 0) == 0 ||
            line.call.rfind("Frame.", 0) == 0 || line.call.rfind("add_", 0) == 0 ||
            line.call.rfind("remove_", 0) == 0 || line.call.rfind("Environment.", 0) == 0 ||
            line.call.rfind("CreateCoreWebView2", 0) == 0)
            out.push_back(line.call);
    return out;
}

// The cast turns the unsigned literal into the negative value that a failed HRESULT has as a long.
inline constexpr long kClosedError = static_cast<long>(0x8007139FL);  // HRESULT_FROM_WIN32(ERROR_INVALID_STATE)

inline LRESULT CALLBACK game_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return ::DefWindowProcW(window, message, wparam, lparam);
}

// Owns the game window, the recording core and the view. The view reports to `sink_`, so `sink_`
// is declared first and destroyed after it.
class WebView2Host : public ::testing::Test {
protected:
    void SetUp() override {
        standin_set_runtime_missing(0);
        standin_set_legacy(0);
        standin_clear_failures();
        standin_clear_journal();
        // Registered again for each test. Once the class exists in the process, the repeat fails
        // and the window is made from the earlier registration, so the result is not checked.
        WNDCLASSW game_class{};
        game_class.lpfnWndProc = game_window_proc;
        game_class.hInstance = ::GetModuleHandleW(nullptr);
        game_class.lpszClassName = L"VeloriaTestGameWindow";
        ::RegisterClassW(&game_class);
        window_ = ::CreateWindowExW(0, L"VeloriaTestGameWindow", L"Veloria", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40,
                                    40, 800, 600, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override {
        standin_clear_failures();
        // The view goes while its parent window still exists. Some tests destroy the window
        // themselves, hence the check below, and the last pump keeps leftover messages from
        // running in the next test.
        view_.reset();
        if (window_ != nullptr && ::IsWindow(window_)) ::DestroyWindow(window_);
        pump_pending();
    }

    wv2::WebViewSetup setup() const {
        wv2::WebViewSetup s;
        s.window = window_;
        s.label = "main";
        s.url = kGamePage;
        // The host adds its drop script after these three, so four registrations reach the
        // runtime.
        s.scripts = {{kChannelScript, true}, {"window.__second = 2;", true}, {"window.__third = 3;", true}};
        s.schemes = {"velasset", "velbridge"};
        auto folder = wv2::prepare_profile_folder(kTestIdentifier);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(folder.ok());
        if (folder.ok()) s.profile_folder = folder.value();
        return s;
    }

    // Creates the web view and lets the navigation it started run.
    void create(const std::function<void(wv2::WebViewSetup&)>& adjust = {}) {
        // `adjust` edits the finished defaults before the view is made, so a test names only what
        // it changes.
        auto chosen = setup();
        if (adjust) adjust(chosen);
        auto view = wv2::create_webview2_view(chosen, sink_);
        // On failure this leaves create() alone: the calling test goes on with `view_` still null.
        ASSERT_TRUE(view.ok()) << view.error().message;
        view_ = std::move(view.value());
        pump_pending();
    }

    HWND window_ = nullptr;
    RecordingSink sink_;
    std::unique_ptr<wv2::WebView2View> view_;
};

}  // namespace veloria::testing::webview2_host
