// The web view's events: what the page asks of the window, what becomes of
// its loads and renderer, and the channels into the core.
#include <utility>

#include "host/windows/webview2/webview2_scheme.hpp"
#include "host/windows/webview2/webview2_view_state.hpp"

namespace veloria::host::wv2 {
namespace {

LoadFailure classify_web_error(COREWEBVIEW2_WEB_ERROR_STATUS status) {
    switch (status) {
        case COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED:
            return LoadFailure::Cancelled;
        case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT:
        case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED:
        case COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS:
        case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED:
        case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID:
            return LoadFailure::Insecure;
        case COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE:
        case COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT:
        case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED:
        case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET:
        case COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED:
        case COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT:
        case COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED:
            return LoadFailure::Unreachable;
        default:
            // Unknown covers HTTP error statuses: the server answered, its
            // own page stays.
            return LoadFailure::Other;
    }
}

HRESULT on_navigation_completed(const WeakState& weak, ICoreWebView2NavigationCompletedEventArgs* args) {
    auto state = weak.lock();
    if (!state || args == nullptr) return S_OK;
    BOOL success = TRUE;
    if (FAILED(args->get_IsSuccess(&success)) || success) return S_OK;
    COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
    if (FAILED(args->get_WebErrorStatus(&status))) status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
    UINT64 id = 0;
    const bool this_navigation = SUCCEEDED(args->get_NavigationId(&id)) && id == state->navigation_id;
    // A document that loaded and then stopped (window.stop(), a download)
    // also ends "aborted": only a navigation that never showed its own
    // document failed to reach its host.
    const bool loaded = this_navigation && state->document_loaded;
    const LoadFailure failure = std::exchange(state->download_started, false) || loaded
                                    ? LoadFailure::Cancelled
                                    : classify_web_error(status);
    state->sink->load_failed(state->label, state->navigating_to, failure);
    return S_OK;
}

HRESULT on_process_failed(const WeakState& weak, ICoreWebView2ProcessFailedEventArgs* args) {
    auto state = weak.lock();
    if (!state || !state->webview || args == nullptr) return S_OK;
    COREWEBVIEW2_PROCESS_FAILED_KIND kind = COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
    if (FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
    // Work that runs a message loop waits until this handler has returned.
    if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
        browser_exited(state);
        return S_OK;
    }
    if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE) {
        // Reported again every few seconds while busy: a short spell passes
        // unnoticed, a longer one is put to the player.
        if (state->busy.report(WebView2View::State::Clock::now(), state->unresponsive.patience))
            ::PostMessageW(state->window, ask_message(), 0, 0);
        return S_OK;
    }
    // Only the page's own renderer: a frame's renderer leaves the page
    // standing, and the other processes are the runtime's to restart.
    if (kind != COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED) return S_OK;
    state->busy.end();
    CoTaskMemString source;
    std::string page;
    if (SUCCEEDED(state->webview->get_Source(source.put())) && source.text != nullptr)
        page = win32::narrow(source.text);
    state->sink->renderer_gone(state->label, page);
    return S_OK;
}

HRESULT on_accelerator_key(const WeakState& weak, ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
    auto s = weak.lock();
    if (!s || !s->menu_key || args == nullptr) return S_OK;
    COREWEBVIEW2_KEY_EVENT_KIND kind{};
    UINT key = 0;
    INT data = 0;
    if (FAILED(args->get_KeyEventKind(&kind)) || FAILED(args->get_VirtualKey(&key)) ||
        FAILED(args->get_KeyEventLParam(&data)))
        return S_OK;
    // Presses only, as the host's loop translates them; releases stay the page's.
    if (kind != COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN && kind != COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN)
        return S_OK;
    if (s->menu_key(key, static_cast<LPARAM>(static_cast<UINT32>(data)))) args->put_Handled(TRUE);
    return S_OK;
}

}  // namespace

Result<void> register_page_requests(const StatePtr& state) {
    const WeakState weak = state;
    const auto& webview = state->webview;

    // A page's window.close(): the web view goes, the game window stays.
    VELORIA_WV2_TRY(add_event(
        state->registrations, webview, &ICoreWebView2::add_WindowCloseRequested,
        &ICoreWebView2::remove_WindowCloseRequested,
        make_handler<ICoreWebView2WindowCloseRequestedEventHandler>([weak](ICoreWebView2*, IUnknown*) {
            if (auto s = weak.lock()) {
                // Closed as asked; after Close most of its methods fail and
                // its handlers are let go, so nothing calls it again.
                if (s->controller) s->controller->Close();
                s->let_go_closed();
                s->close_for_good();
            }
            return S_OK;
        })));

    VELORIA_WV2_TRY(add_event(
        state->registrations, webview, &ICoreWebView2::add_NavigationStarting,
        &ICoreWebView2::remove_NavigationStarting,
        make_handler<ICoreWebView2NavigationStartingEventHandler>(
            [weak](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
                auto s = weak.lock();
                if (!s || args == nullptr) return S_OK;
                CoTaskMemString uri;
                if (FAILED(args->get_Uri(uri.put()))) return S_OK;
                s->navigating_to = win32::narrow(uri.text ? uri.text : L"");
                UINT64 id = 0;
                s->navigation_id = SUCCEEDED(args->get_NavigationId(&id)) ? id : 0;
                s->document_loaded = false;
                s->download_started = false;
                if (s->navigation_check && !s->navigation_check(s->navigating_to)) args->put_Cancel(TRUE);
                return S_OK;
            })));

    VELORIA_WV2_TRY(add_event(
        state->registrations, webview, &ICoreWebView2::add_NewWindowRequested,
        &ICoreWebView2::remove_NewWindowRequested,
        make_handler<ICoreWebView2NewWindowRequestedEventHandler>(
            [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
                if (args != nullptr) args->put_Handled(TRUE);
                return S_OK;
            })));

    // Downloads go where the runtime proposes, without its dialog.
    if (auto webview4 = webview.query<ICoreWebView2_4>()) {
        VELORIA_WV2_TRY(add_event(
            state->registrations, webview4, &ICoreWebView2_4::add_DownloadStarting,
            &ICoreWebView2_4::remove_DownloadStarting,
            make_handler<ICoreWebView2DownloadStartingEventHandler>(
                [weak](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) {
                    if (auto s = weak.lock()) s->download_started = true;
                    if (args != nullptr) args->put_Handled(TRUE);
                    return S_OK;
                })));
    }

    // Keys the engine holds while the web view has the focus never reach the
    // host's loop: the window's menu accelerators are offered them here.
    VELORIA_WV2_TRY(add_event(
        state->registrations, state->controller, &ICoreWebView2Controller::add_AcceleratorKeyPressed,
        &ICoreWebView2Controller::remove_AcceleratorKeyPressed,
        make_handler<ICoreWebView2AcceleratorKeyPressedEventHandler>(
            [weak](ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
                return on_accelerator_key(weak, args);
            })));

    // A page that cannot load, and a renderer that dies: the core decides.
    VELORIA_WV2_TRY(add_event(
        state->registrations, webview, &ICoreWebView2::add_NavigationCompleted,
        &ICoreWebView2::remove_NavigationCompleted,
        make_handler<ICoreWebView2NavigationCompletedEventHandler>(
            [weak](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
                return on_navigation_completed(weak, args);
            })));
    VELORIA_WV2_TRY(add_event(
        state->registrations, webview, &ICoreWebView2::add_ProcessFailed, &ICoreWebView2::remove_ProcessFailed,
        make_handler<ICoreWebView2ProcessFailedEventHandler>(
            [weak](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
                return on_process_failed(weak, args);
            })));
    return {};
}

Result<void> register_channel_and_schemes(const StatePtr& state) {
    const WeakState weak = state;
    const auto& webview = state->webview;
    // Raised for the top-level document only, once it has committed and
    // before any of its scripts run: the previous page's listeners and
    // answers are dropped before the new page can call.
    VELORIA_WV2_TRY(add_event(
        state->registrations, webview, &ICoreWebView2::add_ContentLoading, &ICoreWebView2::remove_ContentLoading,
        make_handler<ICoreWebView2ContentLoadingEventHandler>(
            [weak](ICoreWebView2* sender, ICoreWebView2ContentLoadingEventArgs* args) {
                auto s = weak.lock();
                if (!s || sender == nullptr) return S_OK;
                BOOL error_page = TRUE;
                UINT64 id = 0;
                if (args != nullptr && SUCCEEDED(args->get_IsErrorPage(&error_page)) && !error_page &&
                    SUCCEEDED(args->get_NavigationId(&id)) && id == s->navigation_id)
                    s->document_loaded = true;
                // A new document answers: any busy spell of the old one is over.
                s->busy.end();
                CoTaskMemString source;
                std::string url;
                if (SUCCEEDED(sender->get_Source(source.put())) && source.text != nullptr)
                    url = win32::narrow(source.text);
                s->sink->document_committed(s->label, url);
                return S_OK;
            })));
    VELORIA_WV2_TRY(add_event(
        state->registrations, webview, &ICoreWebView2::add_WebMessageReceived,
        &ICoreWebView2::remove_WebMessageReceived,
        make_handler<ICoreWebView2WebMessageReceivedEventHandler>(
            [weak](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
                return on_web_message(weak, args);
            })));

    if (auto webview4 = webview.query<ICoreWebView2_4>()) {
        VELORIA_WV2_TRY(add_event(
            state->registrations, webview4, &ICoreWebView2_4::add_FrameCreated, &ICoreWebView2_4::remove_FrameCreated,
            make_handler<ICoreWebView2FrameCreatedEventHandler>(
                [weak](ICoreWebView2*, ICoreWebView2FrameCreatedEventArgs* args) {
                    ComPtr<ICoreWebView2Frame> frame;
                    auto s = weak.lock();
                    if (s && args != nullptr && SUCCEEDED(args->get_Frame(frame.put()))) watch_frame(s, frame.get());
                    return S_OK;
                })));
    }

    const auto webview22 = webview.query<ICoreWebView2_22>();
    for (const auto& scheme : state->schemes) {
        const std::wstring filter = request_filter(scheme);
        if (webview22)
            VELORIA_WV2_TRY(webview22->AddWebResourceRequestedFilterWithRequestSourceKinds(
                filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL,
                COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL));
        else
            VELORIA_WV2_TRY(
                webview->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL));
    }
    VELORIA_WV2_TRY(add_event(
        state->registrations, webview, &ICoreWebView2::add_WebResourceRequested,
        &ICoreWebView2::remove_WebResourceRequested,
        make_handler<ICoreWebView2WebResourceRequestedEventHandler>(
            [weak](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
                return on_resource_requested(weak, args);
            })));
    return {};
}

}  // namespace veloria::host::wv2
