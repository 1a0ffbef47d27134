// The environment: controllers, their options, and responses for the host.
#include "stand_in_objects.hpp"
#include "stand_in_out_params.hpp"

namespace veloria::standin {

// Creates controllers, their options and web resource responses for the host, and holds the most
// recent controller for the harness functions. Both ways to create a controller journal the
// request and meet in create_controller, which checks what it can at once and posts the rest, so
// the host hears of the result only through its completion handler. The posted task publishes the
// new controller before it calls that handler. The browser_gone_ flag is shared with each
// controller made here, and once it is set the creating calls answer kClosedError.
ComPtr<Controller>& current_controller() {
    static ComPtr<Controller> controller;
    return controller;
}

// Both variants offer the first nine interfaces; only the current one adds
// ICoreWebView2Environment10, the interface that brings controller options.
Environment::Environment(bool legacy) : legacy_(legacy) {
    std::vector<GUID> offered = {iid_of<ICoreWebView2Environment>,  iid_of<ICoreWebView2Environment2>,
                                 iid_of<ICoreWebView2Environment3>, iid_of<ICoreWebView2Environment4>,
                                 iid_of<ICoreWebView2Environment5>, iid_of<ICoreWebView2Environment6>,
                                 iid_of<ICoreWebView2Environment7>, iid_of<ICoreWebView2Environment8>,
                                 iid_of<ICoreWebView2Environment9>};
    if (legacy)
        offer({offered[0], offered[1], offered[2], offered[3], offered[4], offered[5], offered[6], offered[7],
               offered[8]});
    else
        offer({offered[0], offered[1], offered[2], offered[3], offered[4], offered[5], offered[6], offered[7],
               offered[8], iid_of<ICoreWebView2Environment10>});
}

namespace {
// Runs before the handle is checked, so it has to cope with a bad one: the zeroed buffers then
// give an empty class and a client size of 0 by 0.
json window_facts(HWND window) {
    wchar_t class_name[256] = {};
    ::GetClassNameW(window, class_name, 256);
    RECT client{};
    ::GetClientRect(window, &client);
    return {{"window", reinterpret_cast<std::uintptr_t>(window)},
            {"class", text(class_name)},
            {"parent", reinterpret_cast<std::uintptr_t>(::GetParent(window))},
            {"client", {client.right, client.bottom}}};
}
}  // namespace

// `call` is the journal name of the public method, so a failure can be injected for either way of
// creating a controller, at once or in the completion.
HRESULT Environment::create_controller(const char* call, HWND parent,
                                       ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
    VELORIA_STANDIN_FAIL_IF_CHOSEN(call);
    // BrowserProcessExited: "The app has to recreate a new WebView"; this
    // environment's browser is gone, so nothing it would make can run.
    if (*browser_gone_) return kClosedError;
    if (!::IsWindow(parent)) return E_INVALIDARG;
    if (handler == nullptr) return E_POINTER;
    // The host may release its own reference as soon as this call returns, so the task holds one.
    auto done = ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::retain(handler);
    const bool legacy = legacy_;
    // Looked up now, not when the task runs, so clearing the failures in between does not change
    // this call's outcome.
    const HRESULT outcome = injected_completion(call);
    // The task captures copies and not `this`, so it does not depend on the environment still
    // being alive.
    auto browser_gone = browser_gone_;
    post([done, parent, legacy, outcome, browser_gone] {
        if (FAILED(outcome)) {
            // An injected failure makes no controller and leaves the current one in place.
            done->Invoke(outcome, nullptr);
            return;
        }
        auto controller = make_com_object<Controller>(parent, legacy);
        controller->browser_gone_ = browser_gone;
        // Set before the handler runs, so harness calls made from inside it already find the new
        // controller. The frames belonged to the page before and are dropped with it.
        current_controller() = controller;
        current_frames().clear();
        done->Invoke(S_OK, static_cast<ICoreWebView2Controller*>(controller.get()));
    });
    return S_OK;
}

HRESULT Environment::CreateCoreWebView2Controller(HWND parent,
                                                  ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
    journal("Environment.CreateCoreWebView2Controller", {window_facts(parent)});
    return create_controller("Environment.CreateCoreWebView2Controller", parent, handler);
}

HRESULT Environment::CreateCoreWebView2ControllerWithOptions(
    HWND parent, ICoreWebView2ControllerOptions* options,
    ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
    json facts = window_facts(parent);
    if (options != nullptr) {
        CoTaskMemString name;
        BOOL in_private = FALSE;
        // Read back through the interface's own getters, so the journal shows what the options
        // object really holds. Null options leave both keys out. The values go to the journal
        // only; create_controller does not receive them.
        options->get_ProfileName(name.put());
        options->get_IsInPrivateModeEnabled(&in_private);
        facts["profileName"] = text(name.text);
        facts["inPrivate"] = in_private != FALSE;
    }
    journal("Environment.CreateCoreWebView2ControllerWithOptions", {facts});
    return create_controller("Environment.CreateCoreWebView2ControllerWithOptions", parent, handler);
}

HRESULT Environment::CreateCoreWebView2ControllerOptions(ICoreWebView2ControllerOptions** options) {
    journal("Environment.CreateCoreWebView2ControllerOptions");
    VELORIA_STANDIN_FAIL_IF_CHOSEN("Environment.CreateCoreWebView2ControllerOptions");
    if (*browser_gone_) return kClosedError;
    return hand_out(make_com_object<ControllerOptions>(), options);
}

HRESULT Environment::CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                               ICoreWebView2WebResourceResponse** response) {
    journal("Environment.CreateWebResourceResponse", {status, text(reason), text(headers)});
    if (*browser_gone_) return kClosedError;
    // A null reason or header text becomes an empty string, while the journal line above gets the
    // arguments as they came.
    return hand_out(make_com_object<Response>(ComPtr<IStream>::retain(content), status, reason ? reason : L"",
                                          parse_header_lines(headers ? headers : L"")),
                    response);
}

HRESULT Environment::get_BrowserVersionString(LPWSTR* version) { return copy_to_caller(kStandInVersion, version); }

}  // namespace veloria::standin
