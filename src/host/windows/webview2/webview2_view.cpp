// The web view's life after creation: following the game window, what the
// window asks of it, and letting go of everything creation set up.
#include "host/windows/webview2/webview2_view.hpp"

#include <utility>

#include "host/windows/webview2/webview2_error.hpp"
#include "host/windows/webview2/webview2_view_state.hpp"

namespace veloria::host::wv2 {

Error failed(HRESULT code, SourceLocation where) { return creation_error(webview2_error(code, where)); }

void WebView2View::State::resize(int width, int height) {
    if (controller) controller->put_Bounds(RECT{0, 0, width, height});
    if (child != nullptr)
        ::SetWindowPos(child, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
}

void WebView2View::State::release_controller() {
    frames.clear();
    registrations.clear();
    webview.reset();
    if (controller) std::exchange(controller, nullptr)->Close();
}

void WebView2View::State::destroy_child() {
    drop_registration.reset();
    drop_target.reset();
    if (child != nullptr && ::IsWindow(child)) ::DestroyWindow(child);
    child = nullptr;
}

void WebView2View::State::tear_down() {
    subclass.reset();
    release_controller();
    destroy_child();
    environment.reset();
    ole.reset();
    apartment.reset();
}

LRESULT CALLBACK WebView2View::State::subclass_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                                    UINT_PTR, DWORD_PTR data) {
    auto* state = reinterpret_cast<State*>(data);
    switch (message) {
        case WM_SIZE:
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
    if (state_->controller) state_->controller->put_IsVisible(visible ? TRUE : FALSE);
}

void WebView2View::evaluate_script(std::string script) { run_script(state_, script); }

void WebView2View::reload() {
    if (state_->webview) state_->webview->Reload();
}

void WebView2View::show_builtin_page(const std::string& html, const std::string&) {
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

IDropTarget* WebView2View::drop_target() const { return state_->drop_target.get(); }

// Last in the file, so that a release build's lines stay where they are.
#ifdef VELORIA_DEVELOPER_BUILD
Result<void> WebView2View::open_devtools() {
    if (!state_->webview) return make_error("the web view is gone");
    VELORIA_WV2_TRY(state_->webview->OpenDevToolsWindow());
    return {};
}
#endif

}  // namespace veloria::host::wv2
