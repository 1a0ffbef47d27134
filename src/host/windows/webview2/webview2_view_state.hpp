// What the web view's own files share: the state behind one web view and the
// parts each file contributes (creation, event wiring, frames, messages and
// scripts). Nothing outside webview2_view*.cpp includes it.
#pragma once

#include <windows.h>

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
#include "host/windows/webview2/webview2_drop_target.hpp"
#include "host/windows/webview2/webview2_view.hpp"
#include "host/windows/win32/com.hpp"
#include "host/windows/win32/wide_text.hpp"
#include "host/windows/win32/win32_handles.hpp"
#include "host/windows/win32/window_subclass.hpp"
#include "support/result.hpp"
#include "support/source_location.hpp"

namespace veloria::host::wv2 {

struct WebView2View::State {
    HostSink* sink = nullptr;
    std::string label;
    std::vector<std::string> schemes;
    std::function<bool(std::string_view)> navigation_check;
    std::function<bool(UINT, LPARAM)> menu_key;

    // What creation sets up; tear_down() lets go of it in a fixed order.
    std::optional<win32::ComApartment> apartment;
    HWND window = nullptr;  // the game window
    HWND child = nullptr;   // the host child window
    ComPtr<ICoreWebView2Environment> environment;
    ComPtr<ICoreWebView2Controller> controller;
    ComPtr<ICoreWebView2> webview;
    std::vector<EventRegistration> registrations;
    win32::WindowSubclass subclass;
    std::optional<win32::OleSession> ole;
    ComPtr<IDropTarget> drop_target;
    DropRegistration drop_registration;

    // The top-level navigation under way, and whether it turned into a
    // download (the runtime then reports the navigation as failed).
    std::string navigating_to;
    bool download_started = false;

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
    void release_controller();
    void destroy_child();
    void tear_down();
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
// A message from the top document.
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
