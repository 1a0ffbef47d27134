// The loader functions a real WebView2Loader.dll exports, and the control API
// through which a test plays the page.
#include "stand_in_control.h"
#include "stand_in_objects.hpp"

#include <cwchar>
#include <utility>

using namespace veloria::standin;

namespace {

// Shared by the version query and the environment creation, so a host sees the same code from both
// when the configuration says the runtime is missing.
const HRESULT kRuntimeNotFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

// Keys appear just for the interfaces the object answers to, so a missing key in the journal means
// "not offered" and must not be read as false. Null options give an empty object.
json read_options(ICoreWebView2EnvironmentOptions* options) {
    // What a runtime reads: each options interface the object answers.
    json facts = json::object();
    if (options == nullptr) return facts;
    // The queries below for the numbered interfaces go through this pointer, which holds its own
    // reference for the length of the function.
    auto base = ComPtr<ICoreWebView2EnvironmentOptions>::retain(options);
    CoTaskMemString arguments, language, version;
    // Results of the getters are not checked, so a getter that fails without writing leaves this
    // preset value in the journal.
    BOOL sso = FALSE;
    options->get_AdditionalBrowserArguments(arguments.put());
    options->get_Language(language.put());
    options->get_TargetCompatibleBrowserVersion(version.put());
    options->get_AllowSingleSignOnUsingOSPrimaryAccount(&sso);
    facts["AdditionalBrowserArguments"] = text(arguments.text);
    facts["Language"] = text(language.text);
    facts["TargetCompatibleBrowserVersion"] = text(version.text);
    facts["AllowSingleSignOnUsingOSPrimaryAccount"] = sso != FALSE;
    if (auto o = base.query<ICoreWebView2EnvironmentOptions2>()) {
        // Preset to TRUE, so a getter that returns without writing shows up as true in the journal
        // and cannot pass for an option that was left off.
        BOOL v = TRUE;
        o->get_ExclusiveUserDataFolderAccess(&v);
        facts["ExclusiveUserDataFolderAccess"] = v != FALSE;
    }
    if (auto o = base.query<ICoreWebView2EnvironmentOptions3>()) {
        BOOL v = TRUE;
        o->get_IsCustomCrashReportingEnabled(&v);
        facts["IsCustomCrashReportingEnabled"] = v != FALSE;
    }
    if (auto o = base.query<ICoreWebView2EnvironmentOptions4>()) {
        // A getter that reports success but never writes the count is journaled as 65535. The null
        // test in the loop below keeps such a count from walking a missing array.
        UINT32 count = 0xFFFF;
        ICoreWebView2CustomSchemeRegistration** schemes = nullptr;
        if (SUCCEEDED(o->GetCustomSchemeRegistrations(&count, &schemes))) {
            facts["CustomSchemeRegistrations"] = count;
            // The array and the references in it belong to the caller of the getter: each non-null
            // element is released here, and then the array itself is freed. Leaving out either
            // step would leak the host's scheme registrations.
            for (UINT32 i = 0; i < count && schemes != nullptr; ++i)
                if (schemes[i] != nullptr) reinterpret_cast<IUnknown*>(schemes[i])->Release();
            ::CoTaskMemFree(schemes);
        }
    }
    if (auto o = base.query<ICoreWebView2EnvironmentOptions5>()) {
        // The preset here is FALSE, the reverse of the blocks above, so it is an unwritten value
        // that would read as false.
        BOOL v = FALSE;
        o->get_EnableTrackingPrevention(&v);
        facts["EnableTrackingPrevention"] = v != FALSE;
    }
    if (auto o = base.query<ICoreWebView2EnvironmentOptions6>()) {
        BOOL v = TRUE;
        o->get_AreBrowserExtensionsEnabled(&v);
        facts["AreBrowserExtensionsEnabled"] = v != FALSE;
    }
    if (auto o = base.query<ICoreWebView2EnvironmentOptions7>()) {
        // Both enumerations start at zero, which is what gets journaled when a getter writes
        // nothing.
        COREWEBVIEW2_CHANNEL_SEARCH_KIND kind{};
        COREWEBVIEW2_RELEASE_CHANNELS channels{};
        o->get_ChannelSearchKind(&kind);
        o->get_ReleaseChannels(&channels);
        facts["ChannelSearchKind"] = static_cast<unsigned>(kind);
        facts["ReleaseChannels"] = static_cast<unsigned>(channels);
    }
    if (auto o = base.query<ICoreWebView2EnvironmentOptions8>()) {
        COREWEBVIEW2_SCROLLBAR_STYLE style{};
        o->get_ScrollBarStyle(&style);
        facts["ScrollBarStyle"] = static_cast<unsigned>(style);
    }
    return facts;
}

// Keeps three cases apart in the journal. A null folder becomes JSON null, an empty string becomes
// an object with "exists" false without asking the file system, and other paths are looked up at
// the moment of the call. A plain file also counts as existing, because just the attributes are
// queried.
json folder_fact(PCWSTR folder) {
    if (folder == nullptr) return nullptr;
    return {{"path", text(folder)}, {"exists", folder[0] != L'\0' && ::GetFileAttributesW(folder) != INVALID_FILE_ATTRIBUTES}};
}

// Owns the memory behind the pointers that the standin_response_* and standin_download_path
// functions return, so those pointers last until the field they came from is next changed.
struct LastResponse {
    std::string reason;
    std::string headers;
    std::vector<unsigned char> body;
    std::string download_path;
};
// A function-local static, built on first use and shared by the control functions below.
LastResponse& last() {
    static LastResponse value;
    return value;
}

// Folds "no controller yet" and "controller closed" into one null result, so callers need a single
// test. It returns an owning pointer, which keeps the web view alive through an event even if a
// handler closes or replaces the controller meanwhile.
ComPtr<WebView> current_webview() {
    auto& controller = current_controller();
    if (!controller || controller->closed_) return nullptr;
    return controller->webview_;
}

}  // namespace

// ---- loader exports -------------------------------------------------------

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE GetAvailableCoreWebView2BrowserVersionString(
    PCWSTR browser_folder, LPWSTR* version) {
    // Journaled ahead of the argument check, so a call with a null output pointer is still
    // recorded.
    journal("GetAvailableCoreWebView2BrowserVersionString", {folder_fact(browser_folder)});
    if (version == nullptr) return E_POINTER;
    *version = nullptr;
    // The output was set to null just before, so a caller that frees it after this failure frees
    // null and not a stray pointer.
    if (config().runtime_missing) return kRuntimeNotFound;
    return copy_to_caller(kStandInVersion, version);
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE GetAvailableCoreWebView2BrowserVersionStringWithOptions(
    PCWSTR browser_folder, ICoreWebView2EnvironmentOptions*, LPWSTR* version) {
    // The options are ignored and the call is passed on, so the journal shows it under the name of
    // the function without options.
    return GetAvailableCoreWebView2BrowserVersionString(browser_folder, version);
}

// Fails in two ways. Bad arguments, a missing runtime or a chosen failure come back as the return
// value and the handler is not called; an injected completion failure returns S_OK here and
// reaches the handler later.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browser_folder, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    // The options are read during the call, while the host's object is certain to be alive, and
    // not in the posted task.
    journal("CreateCoreWebView2EnvironmentWithOptions",
            {folder_fact(browser_folder), folder_fact(user_data_folder), read_options(options)});
    VELORIA_STANDIN_FAIL_IF_CHOSEN("CreateCoreWebView2EnvironmentWithOptions");
    if (handler == nullptr) return E_POINTER;
    if (config().runtime_missing) return kRuntimeNotFound;
    // The task runs after this function has returned, when the host may have let go of its
    // handler, so the task carries a reference of its own.
    auto done = ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::retain(handler);
    // The settings are sampled now and captured by value. A test that changes the configuration
    // before the task runs does not alter this creation.
    const bool legacy = config().legacy;
    const HRESULT outcome = injected_completion("CreateCoreWebView2EnvironmentWithOptions");
    post([done, legacy, outcome] {
        if (FAILED(outcome)) {
            done->Invoke(outcome, nullptr);
            return;
        }
        // Nothing here keeps the environment after the handler returns, so the handler must take
        // its own reference if it wants to go on using it.
        auto environment = make_com_object<Environment>(legacy);
        done->Invoke(S_OK, static_cast<ICoreWebView2Environment*>(environment.get()));
    });
    return S_OK;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2Environment(
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    // Journaled under the longer name, with null for both folders and an empty object for the
    // options.
    return CreateCoreWebView2EnvironmentWithOptions(nullptr, nullptr, nullptr, handler);
}

// Compares dotted versions part by part as numbers, not as text. For "1.10" and "1.9" the first
// parts are equal, then 10 is greater than 9, so the result is 1, where a text comparison would
// say the opposite.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CompareBrowserVersions(PCWSTR a, PCWSTR b, int* result) {
    if (a == nullptr || b == nullptr || result == nullptr) return E_INVALIDARG;
    for (;;) {
        wchar_t* end_a = nullptr;
        wchar_t* end_b = nullptr;
        // A part without digits reads as 0 and leaves the end pointer where it started, so an
        // empty string compares like "0".
        const unsigned long long x = std::wcstoull(a, &end_a, 10);
        const unsigned long long y = std::wcstoull(b, &end_b, 10);
        if (x != y) {
            *result = x < y ? -1 : 1;
            return S_OK;
        }
        // Reached with equal parts when at least one side has no further dot. The side that goes
        // on is the greater: "1.2" against "1.2.0" gives 0 - 1 = -1. Whatever else follows the
        // number is ignored, so "1.2 beta" equals "1.2".
        if (*end_a != L'.' || *end_b != L'.') {
            *result = (*end_a == L'.') - (*end_b == L'.');
            return S_OK;
        }
        // Both sides stand on a dot here; stepping over it makes the loop advance on every turn
        // and so come to an end.
        a = end_a + 1;
        b = end_b + 1;
    }
}

// ---- control API ----------------------------------------------------------

STANDIN_API int standin_post_web_message(const wchar_t* source, const wchar_t* message) {
    // A missing or closed web view, a null message and switched-off web messages all give 0;
    // otherwise the caller gets the result of raising the event.
    auto webview = current_webview();
    if (!webview || message == nullptr) return 0;
    // The runtime drops messages while web messages are off.
    if (!webview->settings_->flag("IsWebMessageEnabled")) return 0;
    // The source is passed on just as the test gives it, with null turned into an empty string. It
    // need not match the page last navigated to, so a test can play a foreign origin.
    auto args = make_com_object<WebMessageArgs>(source ? source : L"", message);
    return webview->WebMessageReceived_.raise<ICoreWebView2WebMessageReceivedEventHandler>(
        static_cast<ICoreWebView2*>(webview.get()), static_cast<ICoreWebView2WebMessageReceivedEventArgs*>(args.get()));
}

// Like standin_post_web_message, but the arguments also carry a collection of file objects. The
// paths form one block of null-terminated strings closed by an empty string.
STANDIN_API int standin_post_web_message_with_files(const wchar_t* source, const wchar_t* json_text,
                                                    const wchar_t* paths) {
    auto webview = current_webview();
    if (!webview || json_text == nullptr) return 0;
    if (!webview->settings_->flag("IsWebMessageEnabled")) return 0;
    std::vector<ComPtr<IUnknown>> files;
    // For "a.txt\0b.txt\0\0" the pointer moves 5 + 1 characters to "b.txt", then 6 more to the
    // empty string, and stops. An empty path therefore ends the list, and a null block means no
    // files.
    for (const wchar_t* p = paths; p != nullptr && *p != L'\0'; p += std::wcslen(p) + 1) {
        auto file = make_com_object<File>(p);
        files.push_back(ComPtr<IUnknown>::retain(static_cast<ICoreWebView2File*>(file.get())));
    }
    // With no paths the handlers still get a collection, an empty one, and not a null pointer.
    auto args = make_com_object<WebMessageArgs>(source ? source : L"", json_text,
                                                make_com_object<ObjectCollection>(std::move(files)));
    return webview->WebMessageReceived_.raise<ICoreWebView2WebMessageReceivedEventHandler>(
        static_cast<ICoreWebView2*>(webview.get()), static_cast<ICoreWebView2WebMessageReceivedEventArgs*>(args.get()));
}

// Plays a request by the page and waits for the answer. It returns -1 without a web view or URI or
// when the wait is broken off, 0 when no filter matches or no response was set, and otherwise the
// status code. The remaining parts of the response are left in last() for the accessors below.
STANDIN_API int standin_request(const wchar_t* uri, const wchar_t* method, const wchar_t* headers, const void* body,
                                size_t body_size) {
    // Cleared before any early return, so the accessors cannot show the previous answer after a
    // failed request. This also clears the stored download path and ends the life of pointers
    // handed out earlier.
    last() = LastResponse{};
    auto webview = current_webview();
    if (!webview || uri == nullptr) return -1;
    // Handlers are not called for a URI outside the registered filters, so a host that forgot its
    // filter sees no event.
    if (!webview->filter_matches(uri)) return 0;
    // A missing method means GET. With a size of zero the request has no content stream at all,
    // which a host must tell apart from an empty stream.
    auto request = make_com_object<Request>(uri, method ? method : L"GET", parse_header_lines(headers ? headers : L""),
                                        body_size > 0 ? memory_stream(body, body_size) : ComPtr<IStream>());
    auto args = make_com_object<ResourceRequestedArgs>(request);
    webview->WebResourceRequested_.raise<ICoreWebView2WebResourceRequestedEventHandler>(
        static_cast<ICoreWebView2*>(webview.get()),
        static_cast<ICoreWebView2WebResourceRequestedEventArgs*>(args.get()));
    // A deferred answer arrives later on this thread.
    MSG message{};
    // If a handler took a deferral, messages are pumped until it is completed. The loop dispatches
    // whatever is queued on this thread, so posted completions, timers and window procedures can
    // run inside this call, and the state seen before it may have changed afterwards.
    while (args->deferral_ && !args->deferral_->completed) {
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        if (got <= 0) {
            // GetMessageW has taken WM_QUIT off the queue, so it is posted again with the same
            // exit code; without that the outer message loop would never end. A result of -1 is an
            // error and there is nothing to repost.
            if (got == 0) ::PostQuitMessage(static_cast<int>(message.wParam));
            return -1;
        }
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    // A handler may return, or complete its deferral, without setting a response; that counts as
    // unanswered.
    if (!args->response_) return 0;

    int status = 0;
    args->response_->get_StatusCode(&status);
    CoTaskMemString reason;
    args->response_->get_ReasonPhrase(reason.put());
    last().reason = text(reason.text);
    ComPtr<ICoreWebView2HttpResponseHeaders> response_headers;
    ComPtr<ICoreWebView2HttpHeadersCollectionIterator> iterator;
    if (SUCCEEDED(args->response_->get_Headers(response_headers.put())) && response_headers &&
        SUCCEEDED(response_headers->GetIterator(iterator.put()))) {
        BOOL has = FALSE;
        // The loop asks again for a current header on each turn, so the flag written by MoveNext
        // is not needed.
        while (SUCCEEDED(iterator->get_HasCurrentHeader(&has)) && has) {
            CoTaskMemString name, value;
            iterator->GetCurrentHeader(name.put(), value.put());
            // One "name: value" line per header in the iterator's order, so a repeated name such
            // as Set-Cookie keeps a line for each value.
            last().headers += text(name.text) + ": " + text(value.text) + "\n";
            BOOL next = FALSE;
            iterator->MoveNext(&next);
        }
    }
    ComPtr<IStream> content;
    // read_all turns a null stream into an empty body, so a response without content needs no case
    // of its own.
    if (SUCCEEDED(args->response_->get_Content(content.put()))) last().body = read_all(content.get());
    return status;
}

// This pointer and the next two refer to stored data and become invalid with the next
// standin_request; a caller that needs the text longer must copy it.
STANDIN_API const char* standin_response_reason(void) { return last().reason.c_str(); }
STANDIN_API const char* standin_response_headers(void) { return last().headers.c_str(); }
// The body is raw bytes with no terminator, and for an empty body the pointer may be null, so
// callers must go by the size.
STANDIN_API const unsigned char* standin_response_body(size_t* size) {
    if (size != nullptr) *size = last().body.size();
    return last().body.data();
}

// Gives 1 when a handler cancelled the navigation, 0 when it went ahead and -1 without a web view
// or URI.
STANDIN_API int standin_navigation_starting(const wchar_t* uri) {
    auto webview = current_webview();
    if (!webview || uri == nullptr) return -1;
    return webview->start_navigation(uri) ? 1 : 0;
}

STANDIN_API int standin_new_window_requested(const wchar_t* uri) {
    auto webview = current_webview();
    if (!webview || uri == nullptr) return -1;
    auto args = make_com_object<NewWindowArgs>(uri);
    webview->NewWindowRequested_.raise<ICoreWebView2NewWindowRequestedEventHandler>(
        static_cast<ICoreWebView2*>(webview.get()), static_cast<ICoreWebView2NewWindowRequestedEventArgs*>(args.get()));
    // Two independent bits, so a test can tell "handled without a window" from "handled with a
    // window set". A result of 0 means the handlers did neither.
    return (args->handled_ ? STANDIN_HANDLED : 0) | (args->new_window_ ? STANDIN_NEW_WINDOW_SET : 0);
}

STANDIN_API int standin_download_starting(const wchar_t* uri, const wchar_t* proposed_path) {
    auto webview = current_webview();
    if (!webview || uri == nullptr) return -1;
    auto args = make_com_object<DownloadArgs>(proposed_path ? proposed_path : L"");
    webview->DownloadStarting_.raise<ICoreWebView2DownloadStartingEventHandler>(
        static_cast<ICoreWebView2*>(webview.get()), static_cast<ICoreWebView2DownloadStartingEventArgs*>(args.get()));
    // Read after the event, so it holds the path a handler chose if one was set. It is stored even
    // when the download was cancelled.
    last().download_path = text(args->path_.c_str());
    return (args->handled_ ? STANDIN_HANDLED : 0) | (args->cancel_ ? STANDIN_CANCELLED : 0);
}

STANDIN_API const char* standin_download_path(void) { return last().download_path.c_str(); }

STANDIN_API int standin_close_requested(void) {
    auto webview = current_webview();
    if (!webview) return -1;
    // The event has no arguments object; the cast only gives the null a type for the call.
    return webview->WindowCloseRequested_.raise<ICoreWebView2WindowCloseRequestedEventHandler>(
        static_cast<ICoreWebView2*>(webview.get()), static_cast<IUnknown*>(nullptr));
}

STANDIN_API int standin_navigation_failed(const wchar_t* uri, int web_error_status) {
    auto webview = current_webview();
    // With a URI a navigation is started first, and -1 is returned if a handler cancelled it,
    // since a cancelled navigation gets no completion here. With a null URI that step is skipped
    // and the failure belongs to the navigation started last.
    if (!webview || (uri != nullptr && webview->start_navigation(uri, true))) return -1;
    return webview->complete_navigation(FALSE, static_cast<COREWEBVIEW2_WEB_ERROR_STATUS>(web_error_status));
}

STANDIN_API int standin_page_stopped(void) {
    auto webview = current_webview();
    if (!webview) return -1;
    // NavigationCompletedEventArgs2::HttpStatusCode: "the navigated page calls
    // window.stop() before it finishes loading, then HttpStatusCode may contain
    // a success code like 200, but IsSuccess will be FALSE and WebErrorStatus
    // will be COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED."
    return webview->complete_navigation(FALSE, COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, 200);
}

namespace {
// Shared by the one-off report, the busy report and the timer callback, so all three build their
// arguments alike.
int raise_process_failed(const ComPtr<WebView>& webview, COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
    auto args = make_com_object<ProcessFailedArgs>(kind);
    return webview->ProcessFailed_.raise<ICoreWebView2ProcessFailedEventHandler>(
        static_cast<ICoreWebView2*>(webview.get()), static_cast<ICoreWebView2ProcessFailedEventArgs*>(args.get()));
}

// Zero means that no timer is running; standin_renderer_busy relies on this to replace an old
// timer.
UINT_PTR g_busy_timer = 0;

// Looks the web view up on every tick and does not hold one, so after a close the ticks go on but
// raise nothing.
void CALLBACK report_unresponsive(HWND, UINT, UINT_PTR, DWORD) {
    if (auto webview = current_webview())
        raise_process_failed(webview, COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE);
}
}  // namespace

STANDIN_API int standin_process_failed(int kind) {
    auto webview = current_webview();
    if (!webview) return -1;
    const auto failed = static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(kind);
    // Other kinds are just reported and leave the controller open; what to do next is up to the
    // host.
    if (failed != COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) return raise_process_failed(webview, failed);
    // BrowserProcessExited: "The WebView automatically moves to the Closed
    // state." Already closed while its handlers hear of it; then they are let
    // go, and the environment is as dead as its browser.
    auto controller = current_controller();
    *controller->browser_gone_ = true;
    // Both flags are set before the event, so a handler that calls Navigate or put_Bounds already
    // meets a closed object. From here on current_webview() gives null, which is why the pointers
    // taken earlier are kept for the rest of the function.
    controller->closed_ = true;
    webview->closed_ = true;
    const int heard = raise_process_failed(webview, failed);
    controller->close_down();
    return heard;
}

STANDIN_API int standin_renderer_busy(int busy, unsigned interval_ms) {
    // Any earlier timer goes first, so a second busy call changes the interval and does not add a
    // second series of reports. The exchange resets the stored id in the same step.
    if (g_busy_timer != 0) ::KillTimer(nullptr, std::exchange(g_busy_timer, 0));
    // Stopping succeeds even when the web view is gone, because the timer has already been
    // removed.
    if (!busy) return 0;
    auto webview = current_webview();
    if (!webview) return -1;
    // RENDER_PROCESS_UNRESPONSIVE: "The ProcessFailed event will continue to be
    // raised every few seconds until the renderer process has become
    // responsive again."
    g_busy_timer = ::SetTimer(nullptr, 0, interval_ms, report_unresponsive);
    // The first report goes out at once and the timer brings the later ones. It has no window, so
    // its ticks arrive only while this thread dispatches messages.
    return raise_process_failed(webview, COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE);
}

// Asks the controller directly, because current_webview() would hide the difference between closed
// (1) and never created (-1).
STANDIN_API int standin_web_view_closed(void) {
    auto& controller = current_controller();
    if (!controller) return -1;
    return controller->closed_ ? 1 : 0;
}

STANDIN_API long standin_try_execute_script(void) {
    auto& controller = current_controller();
    if (!controller) return E_POINTER;
    // No closed test comes first, so the test gets the HRESULT of the call itself in either state.
    // The null handler is allowed; ExecuteScript checks it before invoking.
    return controller->webview_->ExecuteScript(L"document.title", nullptr);
}

STANDIN_API int standin_page_visible(void) {
    auto& controller = current_controller();
    if (!controller || controller->closed_) return -1;
    return controller->visible_ ? 1 : 0;
}

// The lParam is handed on unchanged, and the arguments object unpacks it when the host asks for
// the physical key status. The result is 1 when a handler marked the key as handled.
STANDIN_API int standin_accelerator_key(int kind, unsigned virtual_key, int lparam) {
    auto& controller = current_controller();
    if (!controller || controller->closed_) return -1;
    auto args = make_com_object<AcceleratorKeyArgs>(static_cast<COREWEBVIEW2_KEY_EVENT_KIND>(kind), virtual_key, lparam);
    controller->AcceleratorKeyPressed_.raise<ICoreWebView2AcceleratorKeyPressedEventHandler>(
        static_cast<ICoreWebView2Controller*>(controller.get()),
        static_cast<ICoreWebView2AcceleratorKeyPressedEventArgs*>(args.get()));
    return args->handled_ ? 1 : 0;
}

STANDIN_API HWND standin_controller_parent(void) {
    auto& controller = current_controller();
    // Answers for a closed controller too, since the parent is kept after closing.
    return controller ? controller->parent_ : nullptr;
}

// ---- frames ------------------------------------------------------------------

namespace {
// Destroyed frames stay in the map but count as missing, so the callers treat an old id like an
// unknown one.
ComPtr<Frame> frame_by_id(int id) {
    const auto found = current_frames().find(id);
    return found == current_frames().end() || found->second->destroyed_ ? nullptr : found->second;
}
}  // namespace

STANDIN_API int standin_frame_created(int parent, const wchar_t* name) {
    auto webview = current_webview();
    if (!webview) return -1;
    // Starts at 1 because a parent of 0 stands for the page itself. The counter is not reset when
    // a new controller clears the map, so an id from an earlier page cannot reach a frame of a
    // later one.
    static int next_id = 1;
    auto frame = make_com_object<Frame>(next_id++, name ? name : L"", config().legacy);
    auto args = make_com_object<FrameCreatedArgs>(frame);
    if (parent == 0) {
        // Registered before the event, so a handler that leads back into the control functions can
        // already find the frame by its id.
        current_frames()[frame->id_] = frame;
        webview->FrameCreated_.raise<ICoreWebView2FrameCreatedEventHandler>(
            static_cast<ICoreWebView2*>(webview.get()), static_cast<ICoreWebView2FrameCreatedEventArgs*>(args.get()));
        return frame->id_;
    }
    auto owner = frame_by_id(parent);
    // The id has been used up by now although no frame was registered, so ids may have gaps.
    if (!owner) return -1;
    current_frames()[frame->id_] = frame;
    owner->FrameCreated_.raise<ICoreWebView2FrameChildFrameCreatedEventHandler>(
        static_cast<ICoreWebView2Frame*>(owner.get()), static_cast<ICoreWebView2FrameCreatedEventArgs*>(args.get()));
    return frame->id_;
}

STANDIN_API int standin_post_frame_web_message(int id, const wchar_t* source, const wchar_t* message) {
    auto webview = current_webview();
    auto frame = frame_by_id(id);
    // Here -1 means there was nobody to send to or nothing to send, while 0 can also mean that web
    // messages are off for the whole web view.
    if (!webview || !frame || message == nullptr) return -1;
    if (!webview->settings_->flag("IsWebMessageEnabled")) return 0;
    auto args = make_com_object<WebMessageArgs>(source ? source : L"", message);
    return frame->WebMessageReceived_.raise<ICoreWebView2FrameWebMessageReceivedEventHandler>(
        static_cast<ICoreWebView2Frame*>(frame.get()),
        static_cast<ICoreWebView2WebMessageReceivedEventArgs*>(args.get()));
}

STANDIN_API int standin_frame_navigated(int id) {
    auto frame = frame_by_id(id);
    if (!frame) return -1;
    return frame->ContentLoading_.raise<ICoreWebView2FrameContentLoadingEventHandler>(
        static_cast<ICoreWebView2Frame*>(frame.get()), static_cast<ICoreWebView2ContentLoadingEventArgs*>(nullptr));
}

STANDIN_API int standin_frame_destroyed(int id) {
    auto frame = frame_by_id(id);
    if (!frame) return -1;
    // Set before the event, so handlers that ask IsDestroyed get TRUE and a script call on the
    // frame is refused. A second call for the same id returns -1.
    frame->destroyed_ = true;
    return frame->Destroyed_.raise<ICoreWebView2FrameDestroyedEventHandler>(
        static_cast<ICoreWebView2Frame*>(frame.get()), static_cast<IUnknown*>(nullptr));
}
