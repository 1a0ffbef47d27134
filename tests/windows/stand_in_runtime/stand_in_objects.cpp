/*
 * Imitates the WebView2 objects inside the host's own process, without a browser behind them. An
 * Environment creates a Controller, which owns a WebView with its settings and profile; the newest
 * controller and its frames are kept in process-wide statics through which a test reaches them.
 * Most host calls that change something are journaled first, may then fail by the test's choice,
 * and end up in plain fields that getters and control functions read back. Results that a host
 * receives through a handler are posted, so they arrive after the call has returned and need a
 * running message loop.
 */
#include "stand_in_objects.hpp"

#include <shlwapi.h>

#include <cwctype>

namespace veloria::standin {

// Splits at newlines and then at the first colon of each line. "A: 1\r\nB:x:y\nbad" gives ("A",
// "1") and ("B", "x:y"); the last line has no colon and is dropped without an error.
HeaderList parse_header_lines(const std::wstring& text) {
    HeaderList headers;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(L'\n', start);
        // The last line needs no newline at its end.
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(start, end - start);
        // Accepts both CRLF and plain LF line ends; without this the carriage return would become
        // part of the value.
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        if (const std::size_t colon = line.find(L':'); colon != std::wstring::npos) {
            // Leading spaces go, but tabs and trailing spaces stay part of the value.
            std::wstring value = line.substr(colon + 1);
            while (!value.empty() && value.front() == L' ') value.erase(0, 1);
            headers.emplace_back(line.substr(0, colon), value);
        }
        // After an unterminated last line this lies one past the size, which ends the loop.
        start = end + 1;
    }
    return headers;
}

ComPtr<IStream> memory_stream(const void* data, std::size_t size) {
    // SHCreateMemStream copies the bytes, so the caller's buffer may go away afterwards. The new
    // stream arrives with one reference already counted, hence adopt and not retain, which would
    // leak it.
    return ComPtr<IStream>::adopt(::SHCreateMemStream(static_cast<const BYTE*>(data), static_cast<UINT>(size)));
}

// Returns the whole content whatever the stream's current position is. A null stream gives no
// bytes.
std::vector<unsigned char> read_all(IStream* stream) {
    std::vector<unsigned char> bytes;
    if (stream == nullptr) return bytes;
    LARGE_INTEGER zero{};
    // A host that has just written the stream, or a handler that has read it, leaves the position
    // at the end; without the rewind the result would be empty.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    unsigned char chunk[4096];
    // Reading goes on until a read brings nothing or fails. A stream of 5000 bytes is read as
    // 4096, then 904, then 0.
    ULONG got = 0;
    while (SUCCEEDED(stream->Read(chunk, sizeof chunk, &got)) && got > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    return bytes;
}

// Header names are equal regardless of case, so "content-type" finds "Content-Type". The length
// test comes first and keeps the loop within both strings.
bool same_header_name(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::towlower(a[i]) != std::towlower(b[i])) return false;
    return true;
}

namespace {

// Returns the matches as a new list in their original order, duplicates included. A null name
// matches nothing.
HeaderList matching(const HeaderList& headers, LPCWSTR name) {
    HeaderList out;
    for (const auto& header : headers)
        if (name != nullptr && same_header_name(header.first, name)) out.push_back(header);
    return out;
}

// The one place where these objects leave through an output pointer. The caller receives a
// reference of its own, and a null object is a valid answer that gives null with S_OK.
template <class I, class T>
HRESULT hand_out(const ComPtr<T>& object, I** out) {
    if (out == nullptr) return E_POINTER;
    *out = object.get();
    // Counted before the function returns, so the many callers that pass a freshly made temporary
    // do not hand out an object that dies with it.
    if (*out != nullptr) (*out)->AddRef();
    return S_OK;
}

HRESULT read_flag(BOOL value, BOOL* out) {
    if (out == nullptr) return E_POINTER;
    *out = value;
    return S_OK;
}

}  // namespace

// ---- headers -------------------------------------------------------------

HRESULT RequestHeaders::GetHeader(LPCWSTR name, LPWSTR* value) {
    // With several headers of the same name the first one added wins. When none matches, the
    // output pointer is not touched.
    const auto found = matching(headers_, name);
    if (found.empty()) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    return copy_to_caller(found.front().second, value);
}
HRESULT RequestHeaders::GetHeaders(LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** iter) {
    // The iterator walks a separate list of the matches and always exists; for an unknown name it
    // is simply empty.
    return hand_out(make_com_object<HeaderIterator>(matching(headers_, name)), iter);
}
HRESULT RequestHeaders::Contains(LPCWSTR name, BOOL* contains) { return read_flag(!matching(headers_, name).empty(), contains); }
HRESULT RequestHeaders::SetHeader(LPCWSTR name, LPCWSTR value) {
    journal("RequestHeaders.SetHeader", {text(name), text(value)});
    // Removing first makes this a replacement: setting "A" to 3 on [A:1, a:2] leaves just [A:3],
    // placed at the end of the list.
    RemoveHeader(name);
    headers_.emplace_back(name, value != nullptr ? value : L"");
    return S_OK;
}
HRESULT RequestHeaders::RemoveHeader(LPCWSTR name) {
    // Removes all headers of that name and succeeds even when there were none.
    std::erase_if(headers_, [&](const auto& h) { return name != nullptr && same_header_name(h.first, name); });
    return S_OK;
}
HRESULT RequestHeaders::GetIterator(ICoreWebView2HttpHeadersCollectionIterator** iter) {
    return hand_out(make_com_object<HeaderIterator>(headers_), iter);
}

// Unlike SetHeader on a request, this keeps existing headers of the same name, as a response with
// several Set-Cookie lines needs.
HRESULT ResponseHeaders::AppendHeader(LPCWSTR name, LPCWSTR value) {
    if (name == nullptr) return E_INVALIDARG;
    headers.emplace_back(name, value != nullptr ? value : L"");
    return S_OK;
}
HRESULT ResponseHeaders::Contains(LPCWSTR name, BOOL* contains) { return read_flag(!matching(headers, name).empty(), contains); }
HRESULT ResponseHeaders::GetHeader(LPCWSTR name, LPWSTR* value) {
    // Same rule as for requests: the first match is returned, and a missing name is an error and
    // not an empty value.
    const auto found = matching(headers, name);
    if (found.empty()) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    return copy_to_caller(found.front().second, value);
}
HRESULT ResponseHeaders::GetHeaders(LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** iter) {
    return hand_out(make_com_object<HeaderIterator>(matching(headers, name)), iter);
}
HRESULT ResponseHeaders::GetIterator(ICoreWebView2HttpHeadersCollectionIterator** iter) {
    return hand_out(make_com_object<HeaderIterator>(headers), iter);
}

// ---- request and response -----------------------------------------------

Request::Request(std::wstring uri, std::wstring method, HeaderList headers, ComPtr<IStream> content)
    : uri_(std::move(uri)), method_(std::move(method)), headers_(make_com_object<RequestHeaders>(std::move(headers))),
      content_(std::move(content)) {
    // Names the interface that the object answers for; the header collection is an object of its
    // own, created above.
    offer({iid_of<ICoreWebView2WebResourceRequest>});
}
HRESULT Request::put_Uri(LPCWSTR uri) {
    // The text is copied into the object, and null is stored as an empty string so that the field
    // can always be read.
    uri_ = uri != nullptr ? uri : L"";
    return S_OK;
}
HRESULT Request::put_Method(LPCWSTR method) {
    method_ = method != nullptr ? method : L"";
    return S_OK;
}
// Hands out the stream itself and not a clone, so reading it moves the position for everybody who
// shares it.
HRESULT Request::get_Content(IStream** content) { return hand_out(content_, content); }
HRESULT Request::put_Content(IStream* content) {
    // Replaces the earlier stream and lets go of it; passing null leaves the request without
    // content.
    content_ = ComPtr<IStream>::retain(content);
    return S_OK;
}
HRESULT Request::get_Headers(ICoreWebView2HttpRequestHeaders** headers) { return hand_out(headers_, headers); }

Response::Response(ComPtr<IStream> content, int status, std::wstring reason, HeaderList headers)
    : content_(std::move(content)), status_(status), reason_(std::move(reason)),
      headers_(make_com_object<ResponseHeaders>(std::move(headers))) {
    offer({iid_of<ICoreWebView2WebResourceResponse>});
}
// As with requests, the stream is shared. standin_request copes with a moved position because
// read_all rewinds first.
HRESULT Response::get_Content(IStream** content) { return hand_out(content_, content); }
HRESULT Response::put_Content(IStream* content) {
    content_ = ComPtr<IStream>::retain(content);
    return S_OK;
}
HRESULT Response::get_Headers(ICoreWebView2HttpResponseHeaders** headers) { return hand_out(headers_, headers); }
HRESULT Response::get_StatusCode(int* status) {
    if (status == nullptr) return E_POINTER;
    *status = status_;
    return S_OK;
}
HRESULT Response::put_StatusCode(int status) {
    // Stored without a range check, and standin_request returns it as its own result.
    status_ = status;
    return S_OK;
}
HRESULT Response::put_ReasonPhrase(LPCWSTR phrase) {
    reason_ = phrase != nullptr ? phrase : L"";
    return S_OK;
}

// ---- event arguments -----------------------------------------------------

HRESULT ResourceRequestedArgs::get_Request(ICoreWebView2WebResourceRequest** request) {
    return hand_out(request_, request);
}
HRESULT ResourceRequestedArgs::get_Response(ICoreWebView2WebResourceResponse** response) {
    return hand_out(response_, response);
}
HRESULT ResourceRequestedArgs::put_Response(ICoreWebView2WebResourceResponse* response) {
    journal("WebResourceRequestedEventArgs.put_Response");
    // The reference keeps the response alive after the handler has returned, until standin_request
    // has read it. A later call replaces an earlier response, and null withdraws it.
    response_ = ComPtr<ICoreWebView2WebResourceResponse>::retain(response);
    return S_OK;
}
HRESULT ResourceRequestedArgs::GetDeferral(ICoreWebView2Deferral** deferral) {
    journal("WebResourceRequestedEventArgs.GetDeferral");
    // Created on the first request and shared afterwards, so two calls give the same object and
    // one completion ends the wait. Its mere existence makes standin_request pump messages after
    // the event.
    if (!deferral_) deferral_ = make_com_object<Deferral>();
    return hand_out(deferral_, deferral);
}
// The context is fixed: requests are reported as a fetch, whatever URI or method the test used.
HRESULT ResourceRequestedArgs::get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) {
    if (context == nullptr) return E_POINTER;
    *context = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH;
    return S_OK;
}

HRESULT WebMessageArgs::get_Source(LPWSTR* source) { return copy_to_caller(source_, source); }
HRESULT WebMessageArgs::get_WebMessageAsJson(LPWSTR* json_text) {
    // The message is treated as a string and encoded once as JSON. The text hi becomes "hi" with
    // its quotes, and {"a":1} becomes a quoted string with escaped quotes inside, not an object.
    return copy_to_caller(widen(json(text(text_.c_str())).dump()), json_text);
}
// Gives the text as it was posted, without the JSON quoting.
HRESULT WebMessageArgs::TryGetWebMessageAsString(LPWSTR* out) { return copy_to_caller(text_, out); }

HRESULT NavigationStartingArgs::get_Uri(LPWSTR* uri) { return copy_to_caller(uri_, uri); }
// User initiation and redirection are constants here, so a host rule that depends on them sees
// just the FALSE case.
HRESULT NavigationStartingArgs::get_IsUserInitiated(BOOL* value) { return read_flag(FALSE, value); }
HRESULT NavigationStartingArgs::get_IsRedirected(BOOL* value) { return read_flag(FALSE, value); }
HRESULT NavigationStartingArgs::get_Cancel(BOOL* cancel) { return read_flag(cancel_, cancel); }
HRESULT NavigationStartingArgs::put_Cancel(BOOL cancel) {
    journal("NavigationStartingEventArgs.put_Cancel", {cancel != FALSE});
    // start_navigation reads this after the handlers have run, so with several handlers the last
    // value set decides.
    cancel_ = cancel;
    return S_OK;
}
HRESULT NavigationStartingArgs::get_NavigationId(UINT64* id) {
    if (id == nullptr) return E_POINTER;
    *id = id_;
    return S_OK;
}

HRESULT NewWindowArgs::get_Uri(LPWSTR* uri) { return copy_to_caller(uri_, uri); }
HRESULT NewWindowArgs::put_NewWindow(ICoreWebView2* window) {
    journal("NewWindowRequestedEventArgs.put_NewWindow");
    // standin_new_window_requested later tests just whether a window is set. Passing null clears
    // an earlier choice.
    new_window_ = ComPtr<ICoreWebView2>::retain(window);
    return S_OK;
}
HRESULT NewWindowArgs::get_NewWindow(ICoreWebView2** window) { return hand_out(new_window_, window); }
HRESULT NewWindowArgs::put_Handled(BOOL handled) {
    journal("NewWindowRequestedEventArgs.put_Handled", {handled != FALSE});
    // Stored as given; the control function reads it back after the event and turns it into a
    // result bit.
    handled_ = handled;
    return S_OK;
}
HRESULT NewWindowArgs::get_Handled(BOOL* handled) { return read_flag(handled_, handled); }
// Popups are reported as started by the user, in contrast to the navigations above.
HRESULT NewWindowArgs::get_IsUserInitiated(BOOL* value) { return read_flag(TRUE, value); }

HRESULT DownloadArgs::get_Cancel(BOOL* cancel) { return read_flag(cancel_, cancel); }
HRESULT DownloadArgs::put_Cancel(BOOL cancel) {
    journal("DownloadStartingEventArgs.put_Cancel", {cancel != FALSE});
    // Has no effect of its own, as no data is transferred; the test learns of it through the
    // STANDIN_CANCELLED bit.
    cancel_ = cancel;
    return S_OK;
}
HRESULT DownloadArgs::put_ResultFilePath(LPCWSTR path) {
    journal("DownloadStartingEventArgs.put_ResultFilePath", {text(path)});
    // Replaces the path the download had so far. The test reads the final value through
    // standin_download_path.
    path_ = path != nullptr ? path : L"";
    return S_OK;
}
HRESULT DownloadArgs::get_Handled(BOOL* handled) { return read_flag(handled_, handled); }
HRESULT DownloadArgs::put_Handled(BOOL handled) {
    journal("DownloadStartingEventArgs.put_Handled", {handled != FALSE});
    handled_ = handled;
    return S_OK;
}

// ---- settings and profile --------------------------------------------------

Settings::Settings(bool legacy) : user_agent_(L"Mozilla/5.0 (Windows NT 10.0; Win64; x64) StandIn/145") {
    // The runtime's documented defaults.
    for (const char* on : {"IsScriptEnabled", "IsWebMessageEnabled", "AreDefaultScriptDialogsEnabled",
                           "IsStatusBarEnabled", "AreDevToolsEnabled", "AreDefaultContextMenusEnabled",
                           "AreHostObjectsAllowed", "IsZoomControlEnabled", "IsBuiltInErrorPageEnabled",
                           "AreBrowserAcceleratorKeysEnabled", "IsGeneralAutofillEnabled", "IsPinchZoomEnabled",
                           "IsSwipeNavigationEnabled", "IsReputationCheckingRequired"})
        flags_[on] = TRUE;
    // Together with the loop above this fills in the names that read() can look up. A setting left
    // out of both lists has no entry until it is written.
    for (const char* off : {"IsPasswordAutosaveEnabled", "IsNonClientRegionSupportEnabled"}) flags_[off] = FALSE;
    // A legacy host stops at the third settings interface, so later settings have to be treated as
    // optional by the caller.
    if (legacy)
        offer({iid_of<ICoreWebView2Settings>, iid_of<ICoreWebView2Settings2>, iid_of<ICoreWebView2Settings3>});
    else
        offer({iid_of<ICoreWebView2Settings>, iid_of<ICoreWebView2Settings2>, iid_of<ICoreWebView2Settings3>,
               iid_of<ICoreWebView2Settings4>, iid_of<ICoreWebView2Settings5>, iid_of<ICoreWebView2Settings6>,
               iid_of<ICoreWebView2Settings7>, iid_of<ICoreWebView2Settings8>, iid_of<ICoreWebView2Settings9>});
}
// Uses at(), which throws for an unknown name, so a new getter needs its name in one of the
// constructor's lists.
HRESULT Settings::read(const char* name, BOOL* value) { return read_flag(flags_.at(name), value); }
// Common path of the named setters. The attempt is journaled even when it is then made to fail,
// and in that case the old value stays.
HRESULT Settings::write(const char* name, BOOL value) {
    journal(std::string("Settings.put_") + name, {value != FALSE});
    VELORIA_STANDIN_FAIL_IF_CHOSEN(std::string("Settings.put_") + name);
    // Any non-zero value is stored as 1, so reading back after writing -1 gives TRUE.
    flags_[name] = value != FALSE;
    return S_OK;
}
HRESULT Settings::put_UserAgent(LPCWSTR agent) {
    journal("Settings.put_UserAgent", {text(agent)});
    user_agent_ = agent != nullptr ? agent : L"";
    return S_OK;
}

HRESULT Profile::get_PreferredColorScheme(COREWEBVIEW2_PREFERRED_COLOR_SCHEME* scheme) {
    if (scheme == nullptr) return E_POINTER;
    *scheme = scheme_;
    return S_OK;
}
HRESULT Profile::put_PreferredColorScheme(COREWEBVIEW2_PREFERRED_COLOR_SCHEME scheme) {
    journal("Profile.put_PreferredColorScheme", {static_cast<unsigned>(scheme)});
    VELORIA_STANDIN_FAIL_IF_CHOSEN("Profile.put_PreferredColorScheme");
    // DARK is the highest scheme accepted. A rejected value is already in the journal, but the
    // previous scheme stays in force.
    if (scheme > COREWEBVIEW2_PREFERRED_COLOR_SCHEME_DARK) return E_INVALIDARG;
    scheme_ = scheme;
    return S_OK;
}

// ---- web view ------------------------------------------------------------

WebView::WebView(bool legacy) : settings_(make_com_object<Settings>(legacy)), profile_(make_com_object<Profile>()) {
    // The legacy list ends at ICoreWebView2_12. A host then cannot reach the profile, which comes
    // with _13, or filters with request source kinds, which come with _22, and has to take its
    // fallback.
    if (legacy)
        offer({iid_of<ICoreWebView2>, iid_of<ICoreWebView2_2>, iid_of<ICoreWebView2_3>, iid_of<ICoreWebView2_4>,
               iid_of<ICoreWebView2_5>, iid_of<ICoreWebView2_6>, iid_of<ICoreWebView2_7>, iid_of<ICoreWebView2_8>,
               iid_of<ICoreWebView2_9>, iid_of<ICoreWebView2_10>, iid_of<ICoreWebView2_11>,
               iid_of<ICoreWebView2_12>});
    else
        offer({iid_of<ICoreWebView2>,    iid_of<ICoreWebView2_2>,  iid_of<ICoreWebView2_3>,
               iid_of<ICoreWebView2_4>,  iid_of<ICoreWebView2_5>,  iid_of<ICoreWebView2_6>,
               iid_of<ICoreWebView2_7>,  iid_of<ICoreWebView2_8>,  iid_of<ICoreWebView2_9>,
               iid_of<ICoreWebView2_10>, iid_of<ICoreWebView2_11>, iid_of<ICoreWebView2_12>,
               iid_of<ICoreWebView2_13>, iid_of<ICoreWebView2_14>, iid_of<ICoreWebView2_15>,
               iid_of<ICoreWebView2_16>, iid_of<ICoreWebView2_17>, iid_of<ICoreWebView2_18>,
               iid_of<ICoreWebView2_19>, iid_of<ICoreWebView2_20>, iid_of<ICoreWebView2_21>,
               iid_of<ICoreWebView2_22>});
}

HRESULT WebView::get_Settings(ICoreWebView2Settings** settings) {
    journal("WebView.get_Settings");
    VELORIA_STANDIN_FAIL_IF_CHOSEN("WebView.get_Settings");
    // Gives the same settings object every time, so a change made through one pointer is seen
    // through the others.
    return hand_out(settings_, settings);
}

HRESULT WebView::get_Profile(ICoreWebView2Profile** profile) {
    journal("WebView.get_Profile");
    // After the journal entry, so a failure chosen by the test still leaves a record of the
    // attempt.
    VELORIA_STANDIN_FAIL_IF_CHOSEN("WebView.get_Profile");
    return hand_out(profile_, profile);
}

// Runs the opening events of a navigation on the caller's stack. It returns true when a handler
// cancelled, which callers must not mistake for success.
bool WebView::start_navigation(const std::wstring& uri) {
    // The number is used up even if the navigation is cancelled. With the counter at 7 this
    // navigation gets 7 and the counter moves to 8.
    auto args = make_com_object<NavigationStartingArgs>(uri, next_navigation_++);
    NavigationStarting_.raise<ICoreWebView2NavigationStartingEventHandler>(static_cast<ICoreWebView2*>(this),
                                                                           static_cast<ICoreWebView2NavigationStartingEventArgs*>(args.get()));
    // A cancelled navigation leaves the old source in place and raises no ContentLoading.
    if (args->cancel_) return true;
    // Set before the next event, so source_ already names the new page when the ContentLoading
    // handlers run.
    source_ = uri;
    // The host reads nothing from these arguments; none are made.
    ContentLoading_.raise<ICoreWebView2ContentLoadingEventHandler>(
        static_cast<ICoreWebView2*>(this), static_cast<ICoreWebView2ContentLoadingEventArgs*>(nullptr));
    return false;
}

// Just checks and queues; the events follow from the message loop. A host that expects
// NavigationStarting during this call will not see it.
HRESULT WebView::Navigate(LPCWSTR uri) {
    journal("WebView.Navigate", {text(uri)});
    VELORIA_STANDIN_FAIL_IF_CHOSEN("WebView.Navigate");
    // Argument errors come before the closed test, so an empty URI on a closed web view gives
    // E_INVALIDARG and not E_ABORT.
    if (uri == nullptr || *uri == L'\0') return E_INVALIDARG;
    if (closed_) return E_ABORT;
    // The task holds the web view alive until it runs, even if the host releases its last
    // reference first.
    ComPtr<WebView> self = ComPtr<WebView>::retain(this);
    // Copied because the caller's string need not outlive this call, while the task reads it
    // later.
    std::wstring target = uri;
    post([self, target] { self->start_navigation(target); });
    return S_OK;
}

HRESULT WebView::NavigateToString(LPCWSTR html) {
    journal("WebView.NavigateToString", {text(html)});
    if (html == nullptr) return E_INVALIDARG;
    if (closed_) return E_ABORT;
    ComPtr<WebView> self = ComPtr<WebView>::retain(this);
    // The markup goes to the journal and is not kept or parsed. Handlers see a navigation to
    // about:blank, so a host that filters URIs must let that one through.
    post([self] { self->start_navigation(L"about:blank"); });
    return S_OK;
}

HRESULT WebView::Reload() {
    journal("WebView.Reload");
    // Raises no events; the journal entry is the whole effect on an open web view.
    return closed_ ? E_ABORT : S_OK;
}

// Reports the end of the navigation started last, by taking the counter minus one: after a start
// with id 7 the counter is 8, and 8 - 1 gives 7 again. It should therefore follow a
// start_navigation.
int WebView::complete_navigation(BOOL success, COREWEBVIEW2_WEB_ERROR_STATUS status) {
    auto args = make_com_object<NavigationCompletedArgs>(success, status, next_navigation_ - 1);
    return NavigationCompleted_.raise<ICoreWebView2NavigationCompletedEventHandler>(
        static_cast<ICoreWebView2*>(this), static_cast<ICoreWebView2NavigationCompletedEventArgs*>(args.get()));
}

HRESULT NavigationCompletedArgs::get_IsSuccess(BOOL* success) {
    if (success == nullptr) return E_POINTER;
    *success = success_;
    return S_OK;
}

// The status is whatever the test passed in; it is not checked against the success flag.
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

HRESULT ProcessFailedArgs::get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) {
    if (kind == nullptr) return E_POINTER;
    *kind = kind_;
    return S_OK;
}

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
    // Made unsigned first, so that the shifts bring in zeros when the top bit is set. For
    // 0xC01D0001 the fields are: repeat count 1, scan code 0x1D, not extended, menu key up, was
    // down, being released.
    const auto bits = static_cast<std::uint32_t>(lparam_);
    status->RepeatCount = bits & 0xFFFF;
    status->ScanCode = (bits >> 16) & 0xFF;
    // Tells twin keys apart, such as the right Ctrl from the left one, which share a scan code.
    status->IsExtendedKey = (bits >> 24) & 1;
    status->IsMenuKeyDown = (bits >> 29) & 1;
    status->WasKeyDown = (bits >> 30) & 1;
    // The top bit is 1 on release and 0 on press, so a released key arrives as a negative lParam.
    status->IsKeyReleased = (bits >> 31) & 1;
    return S_OK;
}

HRESULT AcceleratorKeyArgs::get_Handled(BOOL* handled) {
    if (handled == nullptr) return E_POINTER;
    *handled = handled_;
    return S_OK;
}

HRESULT AcceleratorKeyArgs::put_Handled(BOOL handled) {
    journal("AcceleratorKeyPressedArgs.put_Handled", {handled != FALSE});
    // standin_accelerator_key returns this once the handlers are done; no key is forwarded or
    // swallowed here.
    handled_ = handled;
    return S_OK;
}

HRESULT WebView::AddScriptToExecuteOnDocumentCreated(
    LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
    journal("WebView.AddScriptToExecuteOnDocumentCreated", {text(script)});
    VELORIA_STANDIN_FAIL_IF_CHOSEN("WebView.AddScriptToExecuteOnDocumentCreated");
    if (script == nullptr) return E_INVALIDARG;
    // The outcome is fixed during the call and not when the task runs, so the stored script and
    // the reported result cannot disagree.
    const HRESULT outcome = injected_completion("WebView.AddScriptToExecuteOnDocumentCreated");
    // A script whose registration is made to fail is not kept, and the next line gives it no id
    // either, so successful scripts are numbered without gaps.
    if (SUCCEEDED(outcome)) scripts_.push_back(script);
    const std::wstring id = SUCCEEDED(outcome) ? std::to_wstring(next_script_++) : std::wstring();
    auto done = ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>::retain(handler);
    post([done, id, outcome] {
        // The id text lives in the task, so the pointer is good just during the call and a handler
        // has to copy it. On failure it is null. The handler itself is optional.
        if (done) done->Invoke(outcome, SUCCEEDED(outcome) ? id.c_str() : nullptr);
    });
    return S_OK;
}

// Does not run the script. It records the text and later answers with the JSON text null, so a
// host that reads a result must accept "no value".
HRESULT WebView::ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) {
    journal("WebView.ExecuteScript", {text(script)});
    if (script == nullptr) return E_INVALIDARG;
    auto done = ComPtr<ICoreWebView2ExecuteScriptCompletedHandler>::retain(handler);
    post([done] {
        if (done) done->Invoke(S_OK, L"null");
    });
    return S_OK;
}

HRESULT WebView::AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
    journal("WebView.AddWebResourceRequestedFilter", {text(uri), static_cast<unsigned>(context)});
    VELORIA_STANDIN_FAIL_IF_CHOSEN("WebView.AddWebResourceRequestedFilter");
    if (uri == nullptr) return E_INVALIDARG;
    // The URI pattern alone is stored. The context is recorded in the journal but plays no part in
    // matching, and adding the same pattern twice changes nothing for filter_matches.
    filters_.push_back(uri);
    return S_OK;
}

HRESULT WebView::AddWebResourceRequestedFilterWithRequestSourceKinds(
    LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) {
    journal("WebView.AddWebResourceRequestedFilterWithRequestSourceKinds",
            {text(uri), static_cast<unsigned>(context), static_cast<std::uint32_t>(kinds)});
    VELORIA_STANDIN_FAIL_IF_CHOSEN("WebView.AddWebResourceRequestedFilterWithRequestSourceKinds");
    if (uri == nullptr) return E_INVALIDARG;
    // Goes into the same list as the plain filters, so request source kinds do not narrow which
    // requests the test can raise.
    filters_.push_back(uri);
    return S_OK;
}

namespace {
// The filter's wildcard: '*' stands for any run of characters.
bool wildcard_match(const wchar_t* pattern, const wchar_t* value) {
    // The pattern has to cover the whole value, so without a star at the end a longer URI does not
    // match.
    if (*pattern == L'\0') return *value == L'\0';
    // A star either stands for nothing, or takes one character and stays in place. For "a*c" and
    // "abbc" it takes both b's and then leaves c to the rest of the pattern. A star at the end
    // also matches an empty rest.
    if (*pattern == L'*') return wildcard_match(pattern + 1, value) || (*value != L'\0' && wildcard_match(pattern, value + 1));
    // Other characters are compared without regard to case, in the path as well as in the host
    // name. The test for the end of the value comes first, so the recursion cannot step past the
    // terminator.
    return *value != L'\0' && std::towlower(*pattern) == std::towlower(*value) && wildcard_match(pattern + 1, value + 1);
}
}  // namespace

// One matching pattern is enough. Without any filter nothing matches, and standin_request then
// returns 0 without raising the event.
bool WebView::filter_matches(const std::wstring& uri) const {
    for (const auto& filter : filters_)
        if (wildcard_match(filter.c_str(), uri.c_str())) return true;
    return false;
}

// ---- frames ----------------------------------------------------------------

Frame::Frame(int id, std::wstring name, bool legacy) : id_(id), name_(std::move(name)) {
    // An older runtime reports frames without their own channel or children.
    if (legacy)
        offer({iid_of<ICoreWebView2Frame>});
    else
        offer({iid_of<ICoreWebView2Frame>, iid_of<ICoreWebView2Frame2>, iid_of<ICoreWebView2Frame3>,
               iid_of<ICoreWebView2Frame4>, iid_of<ICoreWebView2Frame5>, iid_of<ICoreWebView2Frame6>,
               iid_of<ICoreWebView2Frame7>});
}
HRESULT Frame::get_FrameId(UINT32* id) {
    if (id == nullptr) return E_POINTER;
    *id = static_cast<UINT32>(id_);
    return S_OK;
}
// Stays usable after destruction, since the frame object lives on as long as somebody holds it.
HRESULT Frame::IsDestroyed(BOOL* destroyed) { return read_flag(destroyed_, destroyed); }
HRESULT Frame::ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) {
    // The frame's id is part of the entry, so a test can tell which frame a script was meant for.
    journal("Frame.ExecuteScript", {id_, text(script)});
    if (script == nullptr) return E_INVALIDARG;
    // A destroyed frame refuses at once and the handler is never called, so the host must act on
    // the return value.
    if (destroyed_) return E_FAIL;
    auto done = ComPtr<ICoreWebView2ExecuteScriptCompletedHandler>::retain(handler);
    post([done] {
        // As in the main page, the script has no effect and the answer is the JSON text null.
        if (done) done->Invoke(S_OK, L"null");
    });
    return S_OK;
}

// The arguments and the handler share the one frame object that is also stored in the map, so
// event registrations made here are found by later control calls.
HRESULT FrameCreatedArgs::get_Frame(ICoreWebView2Frame** frame) { return hand_out(frame_, frame); }

std::map<int, ComPtr<Frame>>& current_frames() {
    // Emptied when a new controller is created, which lets go of the frames of the previous page.
    static std::map<int, ComPtr<Frame>> frames;
    return frames;
}

// ---- controller ----------------------------------------------------------

Controller::Controller(HWND parent, bool legacy) : parent_(parent), webview_(make_com_object<WebView>(legacy)) {
    // The legacy list lacks ICoreWebView2Controller4, which carries the external drop setting. In
    // both modes the bounds start out as the client area of the parent window.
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
    // A refused call leaves the old visibility in place, so standin_page_visible keeps reporting
    // what last took effect.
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
    // All four edges go into the journal, in the order left, top, right, bottom, so a test can
    // follow resizing step by step.
    journal("Controller.put_Bounds", {bounds.left, bounds.top, bounds.right, bounds.bottom});
    VELORIA_STANDIN_FAIL_IF_CHOSEN("Controller.put_Bounds");
    if (closed_) return E_ABORT;
    // Stored as given; no window is moved or resized.
    bounds_ = bounds;
    return S_OK;
}
HRESULT Controller::MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) {
    journal("Controller.MoveFocus", {static_cast<unsigned>(reason)});
    VELORIA_STANDIN_FAIL_IF_CHOSEN("Controller.MoveFocus");
    if (closed_) return E_ABORT;
    // The keyboard focus does not really move; the journal entry with the reason is all a test can
    // check.
    return S_OK;
}
HRESULT Controller::get_ParentWindow(HWND* parent) {
    if (parent == nullptr) return E_POINTER;
    *parent = parent_;
    return S_OK;
}
HRESULT Controller::put_ParentWindow(HWND parent) {
    journal("Controller.put_ParentWindow");
    // Changes the stored handle and nothing else. The bounds are not taken from the new parent, so
    // the host has to set them itself.
    parent_ = parent;
    return S_OK;
}
HRESULT Controller::NotifyParentWindowPositionChanged() {
    journal("Controller.NotifyParentWindowPositionChanged");
    return closed_ ? E_ABORT : S_OK;
}
HRESULT Controller::Close() {
    journal("Controller.Close");
    // The web view has a flag of its own because the host may still hold it and call it directly.
    // Closing twice only sets the same flags again, and the controller remains in
    // current_controller(), where a test can see that it is closed.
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
    // Kept for reading back; no drop target is registered or removed.
    allow_external_drop_ = allow;
    return S_OK;
}

HRESULT ControllerOptions::put_ProfileName(LPCWSTR name) {
    journal("ControllerOptions.put_ProfileName", {text(name)});
    // The name is taken without checking its characters or length, and null becomes empty.
    name_ = name != nullptr ? name : L"";
    return S_OK;
}
HRESULT ControllerOptions::get_IsInPrivateModeEnabled(BOOL* enabled) { return read_flag(in_private_, enabled); }
HRESULT ControllerOptions::put_IsInPrivateModeEnabled(BOOL enabled) {
    journal("ControllerOptions.put_IsInPrivateModeEnabled", {enabled != FALSE});
    // Comes before the store, so after a chosen failure the getter still gives the earlier mode.
    VELORIA_STANDIN_FAIL_IF_CHOSEN("ControllerOptions.put_IsInPrivateModeEnabled");
    in_private_ = enabled;
    return S_OK;
}

// ---- environment -----------------------------------------------------------

ComPtr<Controller>& current_controller() {
    // Holds a reference of its own, so a controller stays available to the test after the host has
    // released it. The next successful creation replaces it.
    static ComPtr<Controller> controller;
    return controller;
}

Environment::Environment(bool legacy) : legacy_(legacy) {
    std::vector<GUID> offered = {iid_of<ICoreWebView2Environment>,  iid_of<ICoreWebView2Environment2>,
                                 iid_of<ICoreWebView2Environment3>, iid_of<ICoreWebView2Environment4>,
                                 iid_of<ICoreWebView2Environment5>, iid_of<ICoreWebView2Environment6>,
                                 iid_of<ICoreWebView2Environment7>, iid_of<ICoreWebView2Environment8>,
                                 iid_of<ICoreWebView2Environment9>};
    // Legacy mode leaves out ICoreWebView2Environment10, through which controller options are
    // created, so a host has to fall back to CreateCoreWebView2Controller there.
    if (legacy)
        offer({offered[0], offered[1], offered[2], offered[3], offered[4], offered[5], offered[6], offered[7],
               offered[8]});
    else
        offer({offered[0], offered[1], offered[2], offered[3], offered[4], offered[5], offered[6], offered[7],
               offered[8], iid_of<ICoreWebView2Environment10>});
}

namespace {
// Describes the parent at the time of the call, for the journal. The handles are stored as numbers
// so that a test can compare them with its own windows.
json window_facts(HWND window) {
    // Zeroed, so an invalid window gives an empty class name and not leftover characters. The
    // client rectangle below is cleared for the same reason.
    wchar_t class_name[256] = {};
    ::GetClassNameW(window, class_name, 256);
    RECT client{};
    ::GetClientRect(window, &client);
    // A client rectangle starts at 0,0, so its right and bottom edges are the width and the
    // height.
    return {{"window", reinterpret_cast<std::uintptr_t>(window)},
            {"class", text(class_name)},
            {"parent", reinterpret_cast<std::uintptr_t>(::GetParent(window))},
            {"client", {client.right, client.bottom}}};
}
}  // namespace

// Common part of both ways to create a controller. The call name selects which of the two a test
// wants to fail, either at once or at completion. The callers journal before coming here, so
// refused creations are recorded as well.
HRESULT Environment::create_controller(const char* call, HWND parent,
                                       ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
    VELORIA_STANDIN_FAIL_IF_CHOSEN(call);
    // Checked during the call only; the posted task does not look at the window again before using
    // it.
    if (!::IsWindow(parent)) return E_INVALIDARG;
    if (handler == nullptr) return E_POINTER;
    auto done = ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::retain(handler);
    // Copied so that the task does not need the environment, which the host may release before the
    // task runs.
    const bool legacy = legacy_;
    const HRESULT outcome = injected_completion(call);
    post([done, parent, legacy, outcome] {
        // A failed completion leaves the previous controller and its frames in place as the
        // current ones.
        if (FAILED(outcome)) {
            done->Invoke(outcome, nullptr);
            return;
        }
        auto controller = make_com_object<Controller>(parent, legacy);
        // Published before the handler runs, so control functions called from inside the handler
        // already reach the new web view. The static also keeps the controller alive if the
        // handler takes no reference.
        current_controller() = controller;
        // Frames belong to the page of the previous controller. Without this their ids would still
        // be found after the change.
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
    // The two profile keys are added just when options were passed, so a test can tell "no
    // options" from options with default values.
    if (options != nullptr) {
        CoTaskMemString name;
        BOOL in_private = FALSE;
        // The options are read back through their interface and not by a cast to the class here,
        // so an object made by the host works too.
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
    // Each call makes a new object, so settings for one controller do not leak into the next.
    return hand_out(make_com_object<ControllerOptions>(), options);
}

HRESULT Environment::CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                               ICoreWebView2WebResourceResponse** response) {
    journal("Environment.CreateWebResourceResponse", {status, text(reason), text(headers)});
    // The stream is shared with the host and not copied, so it has to stay unchanged until the
    // response has been read. Null reason and headers count as empty, and the header text follows
    // the rules of parse_header_lines.
    return hand_out(make_com_object<Response>(ComPtr<IStream>::retain(content), status, reason ? reason : L"",
                                          parse_header_lines(headers ? headers : L"")),
                    response);
}

// The same constant as in the loader's version query, so a host that compares the two finds them
// equal.
HRESULT Environment::get_BrowserVersionString(LPWSTR* version) { return copy_to_caller(kStandInVersion, version); }

}  // namespace veloria::standin
