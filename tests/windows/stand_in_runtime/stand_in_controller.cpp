// The controller that holds the web view in the host's window, and its options.
#include "stand_in_objects.hpp"
#include "stand_in_out_params.hpp"

namespace veloria::standin {

// Plays the controller: it owns the web view and the child window laid over the host's, and keeps
// the state the host sets and reads back. The controller's setters write their journal line first,
// so a call that is then refused is still on record; the closed check comes before any state
// changes. Closing is one way, as nothing here resets closed_. Visibility and bounds are passed on
// to the child window, while the drop permission is only stored, for that window's drop target to
// read. The options object just holds a profile name and the private-mode flag.
Controller::Controller(HWND parent, bool legacy) : parent_(parent), webview_(make_com_object<WebView>(legacy)) {
    if (legacy)
        offer({iid_of<ICoreWebView2Controller>, iid_of<ICoreWebView2Controller2>, iid_of<ICoreWebView2Controller3>});
    else
        offer({iid_of<ICoreWebView2Controller>, iid_of<ICoreWebView2Controller2>, iid_of<ICoreWebView2Controller3>,
               iid_of<ICoreWebView2Controller4>});
    ::GetClientRect(parent, &bounds_);
    view_ = std::make_unique<ViewWindow>(parent, this);
}

HRESULT Controller::get_IsVisible(BOOL* visible) { return read_flag(visible_, visible); }
HRESULT Controller::put_IsVisible(BOOL visible) {
    journal("Controller.put_IsVisible", {visible != FALSE});
    VELORIA_STANDIN_FAIL_IF_CHOSEN("Controller.put_IsVisible");
    if (closed_) return kClosedError;
    visible_ = visible;
    view_->show(visible != FALSE);
    return S_OK;
}
HRESULT Controller::get_Bounds(RECT* bounds) {
    if (bounds == nullptr) return E_POINTER;
    *bounds = bounds_;
    return S_OK;
}
HRESULT Controller::put_Bounds(RECT bounds) {
    // The journal gets the four edges as given, not a size; ViewWindow::place does the conversion,
    // so {10, 20, 110, 70} becomes a 100 by 50 window at (10, 20).
    journal("Controller.put_Bounds", {bounds.left, bounds.top, bounds.right, bounds.bottom});
    VELORIA_STANDIN_FAIL_IF_CHOSEN("Controller.put_Bounds");
    if (closed_) return kClosedError;
    bounds_ = bounds;
    view_->place(bounds);
    return S_OK;
}
HRESULT Controller::MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) {
    journal("Controller.MoveFocus", {static_cast<unsigned>(reason)});
    VELORIA_STANDIN_FAIL_IF_CHOSEN("Controller.MoveFocus");
    if (closed_) return kClosedError;
    return S_OK;
}
HRESULT Controller::get_ParentWindow(HWND* parent) {
    if (parent == nullptr) return E_POINTER;
    *parent = parent_;
    return S_OK;
}
HRESULT Controller::put_ParentWindow(HWND parent) {
    journal("Controller.put_ParentWindow");
    if (closed_) return kClosedError;
    parent_ = parent;
    return S_OK;
}
HRESULT Controller::NotifyParentWindowPositionChanged() {
    journal("Controller.NotifyParentWindowPositionChanged");
    return closed_ ? kClosedError : S_OK;
}
HRESULT Controller::Close() {
    journal("Controller.Close");
    if (closed_) return kClosedError;
    close_down();
    return S_OK;
}
// closed_ is set first, so a call that arrives while the window and the web view are being torn
// down is already refused. The accelerator handlers are dropped here, which releases what the host
// registered.
void Controller::close_down() {
    closed_ = true;
    view_->close();
    AcceleratorKeyPressed_.clear();
    webview_->close_down();
}
HRESULT Controller::get_CoreWebView2(ICoreWebView2** webview) {
    if (webview == nullptr) return E_POINTER;
    *webview = nullptr;
    // The out parameter is already null at this point, so a refused caller never reads a stale
    // pointer.
    if (closed_) return refuse_closed("Controller.get_CoreWebView2");
    return hand_out(webview_, webview);
}
HRESULT Controller::get_AllowExternalDrop(BOOL* allow) { return read_flag(allow_external_drop_, allow); }
HRESULT Controller::put_AllowExternalDrop(BOOL allow) {
    journal("Controller.put_AllowExternalDrop", {allow != FALSE});
    VELORIA_STANDIN_FAIL_IF_CHOSEN("Controller.put_AllowExternalDrop");
    if (closed_) return kClosedError;
    // No call to the window is needed: ViewDropTarget::answer reads this flag on each drag
    // callback, so a change takes effect even in the middle of a drag.
    allow_external_drop_ = allow;
    return S_OK;
}

HRESULT ControllerOptions::put_ProfileName(LPCWSTR name) {
    journal("ControllerOptions.put_ProfileName", {text(name)});
    name_ = name != nullptr ? name : L"";
    return S_OK;
}
HRESULT ControllerOptions::get_IsInPrivateModeEnabled(BOOL* enabled) { return read_flag(in_private_, enabled); }
HRESULT ControllerOptions::put_IsInPrivateModeEnabled(BOOL enabled) {
    journal("ControllerOptions.put_IsInPrivateModeEnabled", {enabled != FALSE});
    VELORIA_STANDIN_FAIL_IF_CHOSEN("ControllerOptions.put_IsInPrivateModeEnabled");
    in_private_ = enabled;
    return S_OK;
}

}  // namespace veloria::standin
