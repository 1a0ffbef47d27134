// The web view's life after creation: following the game window, what the
// window asks of it, making it again when its runtime closed it, and letting
// go of everything creation set up.
#include "host/windows/webview2/webview2_view.hpp"

#include <algorithm>
#include <utility>

#include "host/windows/webview2/webview2_error.hpp"
#include "host/windows/webview2/webview2_view_state.hpp"

namespace veloria::host::wv2 {
namespace {

// A browser that exits this often this soon is not started again: the
// runtime itself is broken, and the player gets an empty window to close.
constexpr auto kBrowserExitWindow = std::chrono::seconds(30);
constexpr std::size_t kBrowserExitsGivenUp = 3;

}  // namespace

Error failed(HRESULT code, SourceLocation where) { return creation_error(webview2_error(code, where)); }

UINT recreate_message() {
    static const UINT message = ::RegisterWindowMessageW(L"VeloriaWebViewRecreate");
    return message;
}

UINT ask_message() {
    static const UINT message = ::RegisterWindowMessageW(L"VeloriaWebViewAskBusy");
    return message;
}

void WebView2View::State::resize(int width, int height) {
    if (controller) controller->put_Bounds(RECT{0, 0, width, height});
    if (child != nullptr)
        ::SetWindowPos(child, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
}

void WebView2View::State::apply_visibility() {
    if (controller) controller->put_IsVisible(window_shown && !minimized ? TRUE : FALSE);
}

void WebView2View::State::release_controller() {
    ++generation;
    for (auto& [frame, watch] : frames) ++*watch.document;
    frames.clear();
    registrations.clear();
    webview.reset();
    if (controller) std::exchange(controller, nullptr)->Close();
}

void WebView2View::State::let_go_closed() {
    ++generation;
    for (auto& [frame, watch] : frames) {
        ++*watch.document;  // answers still on their way go nowhere
        for (auto& registration : watch.registrations) registration.forget();
    }
    frames.clear();
    for (auto& registration : registrations) registration.forget();
    registrations.clear();
    webview.reset();
    controller.reset();
    environment.reset();
    busy.end();
}

void WebView2View::State::destroy_child() {
    if (child != nullptr && ::IsWindow(child)) ::DestroyWindow(child);
    child = nullptr;
}

void WebView2View::State::tear_down() {
    subclass.reset();
    release_controller();
    destroy_child();
    environment.reset();
    apartment.reset();
}

void WebView2View::State::close_for_good() {
    if (closed) return;
    closed = true;
    recreating = false;
    restore_url.reset();
    pending_page.reset();
    destroy_child();
    // Last: the core may drop the window when it hears.
    sink->page_closed(label);
}

void browser_exited(const StatePtr& state) {
    // The web view is closed already: never called again.
    state->let_go_closed();
    if (state->closed) return;
    state->browser_exits.push_back(WebView2View::State::Clock::now());
    state->recreating = true;
    state->restore_url = state->url;
    state->pending_page.reset();
    // The page is gone now, so nothing it held waits any more; the core
    // decides what the new web view shows, as for a dead renderer: the start
    // page again, or its crashed page after a second exit soon after.
    state->sink->renderer_gone(state->label, "");
    // Made again once this event's handler has returned.
    ::PostMessageW(state->window, recreate_message(), 0, 0);
}

void recreate_after_browser_exit(const StatePtr& state) {
    if (!state->recreating || state->closed || state->window_gone) return;
    const auto now = WebView2View::State::Clock::now();
    std::erase_if(state->browser_exits, [&](auto at) { return now - at > kBrowserExitWindow; });
    Result<void> made = make_error("the runtime's browser keeps exiting");
    if (state->browser_exits.size() < kBrowserExitsGivenUp) {
        made = start_runtime(state, false);
        if (made) made = show_runtime(state);
    }
    if (state->window_gone) return;
    state->recreating = false;
    if (!made) {
        // What was made of it may still be open: close it with the page.
        state->release_controller();
        state->environment.reset();
        return state->close_for_good();
    }
    if (auto html = std::exchange(state->pending_page, std::nullopt))
        state->webview->NavigateToString(win32::widen(*html).c_str());
    else if (auto url = std::exchange(state->restore_url, std::nullopt))
        state->webview->Navigate(win32::widen(*url).c_str());
}

void reload_unresponsive_page(const StatePtr& state) {
    if (state->closed || state->window_gone || !state->webview) return;
    CoTaskMemString source;
    std::string page = state->url;
    if (SUCCEEDED(state->webview->get_Source(source.put())) && source.text != nullptr && source.text[0] != L'\0')
        page = win32::narrow(source.text);
    // The sample's recovery for a hung renderer: close and make the web view
    // again; the new document releases what the old page held.
    state->release_controller();
    state->environment.reset();
    state->busy.end();
    auto made = start_runtime(state, false);
    if (made) made = show_runtime(state);
    if (state->window_gone) return;
    if (!made) {
        state->release_controller();
        state->environment.reset();
        return state->close_for_good();
    }
    state->webview->Navigate(win32::widen(page).c_str());
}

void ask_about_busy_page(const StatePtr& state) {
    if (state->closed || state->window_gone || !state->webview) return state->busy.end();
    const UnresponsiveChoice choice = state->unresponsive.ask(state->window);
    // The dialog's loop may have seen the window or the page go.
    if (state->closed || state->window_gone || !state->webview) return state->busy.end();
    if (choice == UnresponsiveChoice::Reload) return reload_unresponsive_page(state);
    state->busy.waited(WebView2View::State::Clock::now());
}

LRESULT CALLBACK WebView2View::State::subclass_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                                    UINT_PTR, DWORD_PTR data) {
    auto* state = reinterpret_cast<State*>(data);
    if (message == recreate_message() || message == ask_message()) {
        // Kept alive through the waits these run.
        const StatePtr keep = state->shared_from_this();
        if (message == recreate_message())
            recreate_after_browser_exit(keep);
        else
            ask_about_busy_page(keep);
        return 0;
    }
    switch (message) {
        case WM_SIZE:
            // A child web view hears nothing of its window being minimised:
            // hidden meanwhile, it stops drawing and its page sees it.
            if (const bool minimized = wparam == SIZE_MINIMIZED; minimized != state->minimized) {
                state->minimized = minimized;
                state->apply_visibility();
            }
            if (wparam != SIZE_MINIMIZED) state->resize(LOWORD(lparam), HIWORD(lparam));
            break;
        case WM_MOVE:
        case WM_MOVING:
            if (state->controller) state->controller->NotifyParentWindowPositionChanged();
            break;
        case WM_SETFOCUS:
        case WM_ENTERSIZEMOVE:
            if (state->controller) state->controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
            break;
        case WM_DESTROY:
            state->window_gone = true;
            state->subclass.reset();
            state->release_controller();
            break;
        default:
            break;
    }
    return ::DefSubclassProc(window, message, wparam, lparam);
}

WebView2View::WebView2View(std::shared_ptr<State> state) : state_(std::move(state)) {}

WebView2View::~WebView2View() = default;

void WebView2View::visibility_changed(bool visible) {
    state_->window_shown = visible;
    state_->apply_visibility();
}

void WebView2View::evaluate_script(std::string script) { run_script(state_, script); }

void WebView2View::reload() {
    // While the web view is made again, the start page is what it loads.
    if (state_->webview) state_->webview->Reload();
}

void WebView2View::show_builtin_page(const std::string& html, const std::string&) {
    if (state_->recreating) {
        state_->pending_page = html;
        return;
    }
    if (state_->webview) state_->webview->NavigateToString(win32::widen(html).c_str());
}

HWND WebView2View::host_window() const { return state_->child; }

std::optional<RECT> WebView2View::bounds() const {
    HWND child = state_->child;
    if (child == nullptr || !::IsWindow(child)) return std::nullopt;
    RECT box{};
    ::GetWindowRect(child, &box);
    ::MapWindowPoints(nullptr, ::GetParent(child), reinterpret_cast<POINT*>(&box), 2);
    return box;
}

// Last in the file, so that a release build's lines stay where they are.
#ifdef VELORIA_DEVELOPER_BUILD
Result<void> WebView2View::open_devtools() {
    if (!state_->webview) return make_error("the web view is gone");
    VELORIA_WV2_TRY(state_->webview->OpenDevToolsWindow());
    return {};
}
#endif

}  // namespace veloria::host::wv2
