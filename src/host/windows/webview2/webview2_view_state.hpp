// What the web view's own files share: the state behind one web view and the
// parts each file contributes (creation, event wiring, frames, messages and
// scripts). Nothing outside webview2_view*.cpp includes it.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/backend.hpp"
#include "host/windows/webview2/webview2_com.hpp"
#include "host/windows/webview2/webview2_unresponsive.hpp"
#include "host/windows/webview2/webview2_view.hpp"
#include "host/windows/win32/com.hpp"
#include "host/windows/win32/wide_text.hpp"
#include "host/windows/win32/win32_handles.hpp"
#include "host/windows/win32/window_subclass.hpp"
#include "support/result.hpp"
#include "support/source_location.hpp"

namespace veloria::host::wv2 {

struct WebView2View::State : std::enable_shared_from_this<WebView2View::State> {
    using Clock = std::chrono::steady_clock;

    HostSink* sink = nullptr;
    std::string label;
    std::string url;  // the page the window was created for
    std::vector<DocumentScript> scripts;
    std::vector<std::string> schemes;
    std::optional<std::wstring> profile_folder;
    std::function<bool(std::string_view)> navigation_check;
    std::function<bool(UINT, LPARAM)> menu_key;
    UnresponsivePolicy unresponsive;

    // What creation sets up; tear_down() lets go of it in a fixed order.
    std::optional<win32::ComApartment> apartment;
    HWND window = nullptr;  // the game window
    HWND child = nullptr;   // the host child window
    ComPtr<ICoreWebView2Environment> environment;
    ComPtr<ICoreWebView2Controller> controller;
    ComPtr<ICoreWebView2> webview;
    // Counts the web views made in this window; what an earlier one asked
    // never reaches a later one.
    std::uint64_t generation = 0;
    std::vector<EventRegistration> registrations;
    win32::WindowSubclass subclass;

    // The top-level navigation under way, whether its own document loaded
    // (not the runtime's error page), and whether it turned into a download
    // (the runtime then reports the navigation as failed).
    std::string navigating_to;
    std::uint64_t navigation_id = 0;
    bool document_loaded = false;
    bool download_started = false;

    // The web view as the window shows it: hidden while the window is hidden
    // or minimised.
    bool window_shown = true;
    bool minimized = false;
    // The page let the web view go for good (window.close(), or the runtime
    // closed it and it could not be made again): nothing calls it any more.
    bool closed = false;
    // The game window is being destroyed: a recreation under way stops.
    bool window_gone = false;
    // Between the browser process's exit and the new web view: what the core
    // chose to show in it, the page again (restore_url) or its own page.
    bool recreating = false;
    std::optional<std::string> restore_url;
    std::optional<std::string> pending_page;
    std::vector<Clock::time_point> browser_exits;
    BusySpell busy;

    // The page's frames: their registrations, and a count of the documents
    // each has shown, so an answer never reaches a later document.
    struct FrameWatch {
        std::vector<EventRegistration> registrations;
        std::shared_ptr<std::uint64_t> document = std::make_shared<std::uint64_t>(0);
    };
    std::map<ICoreWebView2Frame*, FrameWatch> frames;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() { tear_down(); }

    void resize(int width, int height);
    // Shows or hides the web view as the window is shown, hidden, minimised.
    void apply_visibility();
    void release_controller();
    // The runtime closed the web view: let go of it without a call.
    void let_go_closed();
    void destroy_child();
    void tear_down();
    // The web view is gone for good: the core hears that the page let go.
    void close_for_good();
    // Follows the game window: size, moves, focus and its end.
    static LRESULT CALLBACK subclass_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                          DWORD_PTR data);
};

using StatePtr = std::shared_ptr<WebView2View::State>;
using WeakState = std::weak_ptr<WebView2View::State>;

// Every failure of a creation step ends creation with the same wording.
Error failed(HRESULT code, SourceLocation where = SourceLocation::current());

#define VELORIA_WV2_TRY(call)                        \
    do {                                             \
        if (const HRESULT hr_ = (call); FAILED(hr_)) \
            return failed(hr_);                      \
    } while (0)
#define VELORIA_WV2_TRY_RESULT(expr)                  \
    do {                                              \
        if (auto r_ = (expr); !r_) return r_.error(); \
    } while (0)

// The runtime's part, made at creation and again when the browser process
// exited (webview2_view_creation.cpp): environment, controller, settings,
// registrations and scripts, then (with `navigate`) the page; and showing it.
Result<void> start_runtime(const StatePtr& state, bool navigate);
Result<void> show_runtime(const StatePtr& state);

// The life after creation (webview2_view.cpp). The browser process exited
// (from its event); then, posted to the game window and never run inside a
// runtime event: the web view made again, or after the player chose to
// reload a page that stopped answering; and the question about that page.
void browser_exited(const StatePtr& state);
void recreate_after_browser_exit(const StatePtr& state);
void reload_unresponsive_page(const StatePtr& state);
void ask_about_busy_page(const StatePtr& state);
// Private messages of the game window that run them.
UINT recreate_message();
UINT ask_message();

// Event wiring (webview2_view_events.cpp): what the page asks of the window
// (closing, navigating, new windows, downloads, keys, failures), then the
// document commits, the bridge channel and the host schemes.
Result<void> register_page_requests(const StatePtr& state);
Result<void> register_channel_and_schemes(const StatePtr& state);

// Frames (webview2_view_frames.cpp): a frame's messages get their answers in
// that frame's current document only.
void watch_frame(const StatePtr& state, ICoreWebView2Frame* frame);

// Messages and scripts (webview2_view_messages.cpp).
// A message from a document; `reply` runs script in that same document.
HRESULT deliver_web_message(const WeakState& weak, ICoreWebView2WebMessageReceivedEventArgs* args, ScriptSink reply);
// A message from the top document: a bridge call, or a file drag its drop
// script forwarded.
HRESULT on_web_message(const WeakState& weak, ICoreWebView2WebMessageReceivedEventArgs* args);
// A request to one of the host schemes, answered through the core.
HRESULT on_resource_requested(const WeakState& weak, ICoreWebView2WebResourceRequestedEventArgs* args);
// Script in the top document, its result unwanted.
void run_script(const WeakState& weak, const std::string& script);
// The document-start scripts, registered one at a time in this order.
Result<void> register_scripts(const StatePtr& state, const std::vector<DocumentScript>& scripts);

// Runs `script` in the document `target` shows (the web view or a frame);
// its result is not wanted.
template <class Target>
void execute_script(const ComPtr<Target>& target, const std::string& script) {
    static const auto ignore_result =
        make_handler<ICoreWebView2ExecuteScriptCompletedHandler>([](HRESULT, LPCWSTR) { return S_OK; });
    target->ExecuteScript(win32::widen(script).c_str(), ignore_result.get());
}

}  // namespace veloria::host::wv2

// On in the developer build only. Defined last, so that a release build's
// lines stay where they are.
#ifdef VELORIA_DEVELOPER_BUILD
#define VELORIA_WV2_DEVELOPER_TOOLS TRUE
#else
#define VELORIA_WV2_DEVELOPER_TOOLS FALSE
#endif
