// The controller that holds the web view in the host's window, and its options.
#include "stand_in_objects.hpp"
#include "stand_in_out_params.hpp"

namespace veloria::standin {

Controller::Controller(HWND parent, bool legacy) : parent_(parent), webview_(make_com_object<WebView>(legacy)) {
    if (legacy)
        offer({iid_of<ICoreWebView2Controller>, iid_of<ICoreWebView2Controller2>, iid_of<ICoreWebView2Controller3>});
    else
        offer({iid_of<ICoreWebView2Controller>, iid_of<ICoreWebView2Controller2>, iid_of<ICoreWebView2Controller3>,
               iid_of<ICoreWebView2Controller4>});
    ::GetClientRect(parent, &bounds_);
}

HRESULT Controller::get_IsVisible(BOOL* visible) { return read_flag(visible_, visible); }
HRESULT Controller::put_IsVisible(BOOL visible) {
    journal("Controller.put_IsVisible", {visible != FALSE});
    VELORIA_STANDIN_FAIL_IF_CHOSEN("Controller.put_IsVisible");
    if (closed_) return E_ABORT;
    visible_ = visible;
    return S_OK;
}
HRESULT Controller::get_Bounds(RECT* bounds) {
    if (bounds == nullptr) return E_POINTER;
    *bounds = bounds_;
    return S_OK;
}
HRESULT Controller::put_Bounds(RECT bounds) {
    journal("Controller.put_Bounds", {bounds.left, bounds.top, bounds.right, bounds.bottom});
    VELORIA_STANDIN_FAIL_IF_CHOSEN("Controller.put_Bounds");
    if (closed_) return E_ABORT;
    bounds_ = bounds;
    return S_OK;
}
HRESULT Controller::MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) {
    journal("Controller.MoveFocus", {static_cast<unsigned>(reason)});
    VELORIA_STANDIN_FAIL_IF_CHOSEN("Controller.MoveFocus");
    if (closed_) return E_ABORT;
    return S_OK;
}
HRESULT Controller::get_ParentWindow(HWND* parent) {
    if (parent == nullptr) return E_POINTER;
    *parent = parent_;
    return S_OK;
}
HRESULT Controller::put_ParentWindow(HWND parent) {
    journal("Controller.put_ParentWindow");
    parent_ = parent;
    return S_OK;
}
HRESULT Controller::NotifyParentWindowPositionChanged() {
    journal("Controller.NotifyParentWindowPositionChanged");
    return closed_ ? E_ABORT : S_OK;
}
HRESULT Controller::Close() {
    journal("Controller.Close");
    closed_ = true;
    webview_->closed_ = true;
    return S_OK;
}
HRESULT Controller::get_CoreWebView2(ICoreWebView2** webview) {
    if (webview == nullptr) return E_POINTER;
    *webview = closed_ ? nullptr : static_cast<ICoreWebView2*>(webview_.get());
    if (*webview != nullptr) (*webview)->AddRef();
    return S_OK;
}
HRESULT Controller::get_AllowExternalDrop(BOOL* allow) { return read_flag(allow_external_drop_, allow); }
HRESULT Controller::put_AllowExternalDrop(BOOL allow) {
    journal("Controller.put_AllowExternalDrop", {allow != FALSE});
    VELORIA_STANDIN_FAIL_IF_CHOSEN("Controller.put_AllowExternalDrop");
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
