// Arguments of the events the test raises: messages, navigations, new
// windows, downloads, process failures and accelerator keys.
#include "stand_in_objects.hpp"
#include "stand_in_out_params.hpp"

#include <cstdint>

namespace veloria::standin {

// Holds the data of one event while the host's handlers look at it, and keeps what they decide.
// The getters copy values out and check the pointer they are given; the setters journal the call
// and store the answer, which the code that raised the event can read afterwards. A later handler
// therefore overwrites the decision of an earlier one. Nothing here acts on a decision:
// cancelling, for instance, only sets a flag.
HRESULT WebMessageArgs::get_Source(LPWSTR* source) { return copy_to_caller(source_, source); }
HRESULT WebMessageArgs::get_WebMessageAsJson(LPWSTR* json_text) {
    // A message that is not a string is kept as JSON text already and goes out unchanged.
    if (!is_string_) return copy_to_caller(text_, json_text);
    // A string becomes a JSON string literal, with quotes added and special characters escaped:
    // say "hi" comes out as "say \"hi\"".
    return copy_to_caller(widen(json(text(text_.c_str())).dump()), json_text);
}
// TryGetWebMessageAsString: a message that is not a string is an error.
HRESULT WebMessageArgs::TryGetWebMessageAsString(LPWSTR* out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    // The host can tell the two kinds of message apart by this result; `out` is already null when
    // it fails.
    return is_string_ ? copy_to_caller(text_, out) : E_INVALIDARG;
}
// Only postMessageWithAdditionalObjects hands objects over; otherwise none.
HRESULT WebMessageArgs::get_AdditionalObjects(ICoreWebView2ObjectCollectionView** objects) {
    if (objects == nullptr) return E_POINTER;
    // The empty collection is made on first request and kept, so asking again returns the same
    // object. A host can read a count of 0 instead of having to handle null.
    if (!objects_) objects_ = make_com_object<ObjectCollection>(std::vector<ComPtr<IUnknown>>{});
    return hand_out(objects_, objects);
}

HRESULT NavigationStartingArgs::get_Uri(LPWSTR* uri) { return copy_to_caller(uri_, uri); }
// Fixed answers: these navigations count as neither started by the user nor redirected.
HRESULT NavigationStartingArgs::get_IsUserInitiated(BOOL* value) { return read_flag(FALSE, value); }
HRESULT NavigationStartingArgs::get_IsRedirected(BOOL* value) { return read_flag(FALSE, value); }
HRESULT NavigationStartingArgs::get_Cancel(BOOL* cancel) { return read_flag(cancel_, cancel); }
HRESULT NavigationStartingArgs::put_Cancel(BOOL cancel) {
    journal("NavigationStartingEventArgs.put_Cancel", {cancel != FALSE});
    cancel_ = cancel;
    return S_OK;
}
// The completion and content-loading arguments carry an id as well, which is how a host tells
// which navigation they belong to.
HRESULT NavigationStartingArgs::get_NavigationId(UINT64* id) {
    if (id == nullptr) return E_POINTER;
    *id = id_;
    return S_OK;
}

HRESULT NewWindowArgs::get_Uri(LPWSTR* uri) { return copy_to_caller(uri_, uri); }
HRESULT NewWindowArgs::put_NewWindow(ICoreWebView2* window) {
    journal("NewWindowRequestedEventArgs.put_NewWindow");
    // Holds a reference of its own, so the window is still there after the host has released its
    // pointer.
    new_window_ = ComPtr<ICoreWebView2>::retain(window);
    return S_OK;
}
HRESULT NewWindowArgs::get_NewWindow(ICoreWebView2** window) { return hand_out(new_window_, window); }
HRESULT NewWindowArgs::put_Handled(BOOL handled) {
    journal("NewWindowRequestedEventArgs.put_Handled", {handled != FALSE});
    handled_ = handled;
    return S_OK;
}
HRESULT NewWindowArgs::get_Handled(BOOL* handled) { return read_flag(handled_, handled); }
// Unlike a navigation, a new window request always counts as started by the user.
HRESULT NewWindowArgs::get_IsUserInitiated(BOOL* value) { return read_flag(TRUE, value); }

HRESULT DownloadArgs::get_Cancel(BOOL* cancel) { return read_flag(cancel_, cancel); }
HRESULT DownloadArgs::put_Cancel(BOOL cancel) {
    journal("DownloadStartingEventArgs.put_Cancel", {cancel != FALSE});
    cancel_ = cancel;
    return S_OK;
}
HRESULT DownloadArgs::put_ResultFilePath(LPCWSTR path) {
    journal("DownloadStartingEventArgs.put_ResultFilePath", {text(path)});
    // A null path is stored as an empty string; the journal line above is written from the
    // argument itself.
    path_ = path != nullptr ? path : L"";
    return S_OK;
}
HRESULT DownloadArgs::get_Handled(BOOL* handled) { return read_flag(handled_, handled); }
HRESULT DownloadArgs::put_Handled(BOOL handled) {
    journal("DownloadStartingEventArgs.put_Handled", {handled != FALSE});
    handled_ = handled;
    return S_OK;
}

// Success, error status and HTTP status are separate values, none worked out from another. A
// stopped page can so report failure together with HTTP status 200.
HRESULT NavigationCompletedArgs::get_IsSuccess(BOOL* success) {
    if (success == nullptr) return E_POINTER;
    *success = success_;
    return S_OK;
}

HRESULT NavigationCompletedArgs::get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) {
    if (status == nullptr) return E_POINTER;
    *status = status_;
    return S_OK;
}

HRESULT NavigationCompletedArgs::get_NavigationId(UINT64* id) {
    if (id == nullptr) return E_POINTER;
    *id = id_;
    return S_OK;
}

HRESULT NavigationCompletedArgs::get_HttpStatusCode(int* status) {
    if (status == nullptr) return E_POINTER;
    *status = http_status_;
    return S_OK;
}

// error_page_ is turned into a proper BOOL here, since read_flag is given Windows flags.
HRESULT ContentLoadingArgs::get_IsErrorPage(BOOL* error_page) { return read_flag(error_page_ ? TRUE : FALSE, error_page); }

HRESULT ContentLoadingArgs::get_NavigationId(UINT64* id) {
    if (id == nullptr) return E_POINTER;
    *id = id_;
    return S_OK;
}

HRESULT ProcessFailedArgs::get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) {
    if (kind == nullptr) return E_POINTER;
    *kind = kind_;
    return S_OK;
}

// Kind, virtual key and lParam are handed out as separate values; the key is not derived from the
// lParam, so the one who raises the event has to make them agree.
HRESULT AcceleratorKeyArgs::get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* kind) {
    if (kind == nullptr) return E_POINTER;
    *kind = kind_;
    return S_OK;
}

HRESULT AcceleratorKeyArgs::get_VirtualKey(UINT* key) {
    if (key == nullptr) return E_POINTER;
    *key = key_;
    return S_OK;
}

HRESULT AcceleratorKeyArgs::get_KeyEventLParam(INT* lparam) {
    if (lparam == nullptr) return E_POINTER;
    *lparam = lparam_;
    return S_OK;
}

// Unpacked from the lParam, as the runtime reports it.
HRESULT AcceleratorKeyArgs::get_PhysicalKeyStatus(COREWEBVIEW2_PHYSICAL_KEY_STATUS* status) {
    if (status == nullptr) return E_POINTER;
    // Unsigned, so that bit 31 is plain data and not a sign when shifted. Releasing the right Ctrl
    // key gives 0xC11D0001: repeat count 1, scan code 0x1D, extended 1, menu key 0, was down 1,
    // released 1.
    const auto bits = static_cast<std::uint32_t>(lparam_);
    status->RepeatCount = bits & 0xFFFF;
    status->ScanCode = (bits >> 16) & 0xFF;
    status->IsExtendedKey = (bits >> 24) & 1;
    status->IsMenuKeyDown = (bits >> 29) & 1;
    status->WasKeyDown = (bits >> 30) & 1;
    status->IsKeyReleased = (bits >> 31) & 1;
    return S_OK;
}

HRESULT AcceleratorKeyArgs::get_Handled(BOOL* handled) {
    if (handled == nullptr) return E_POINTER;
    *handled = handled_;
    return S_OK;
}

// The last value written counts, so a handler can also take back an earlier TRUE.
HRESULT AcceleratorKeyArgs::put_Handled(BOOL handled) {
    journal("AcceleratorKeyPressedArgs.put_Handled", {handled != FALSE});
    handled_ = handled;
    return S_OK;
}

}  // namespace veloria::standin
