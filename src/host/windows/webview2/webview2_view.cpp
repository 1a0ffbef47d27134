#include "host/windows/webview2/webview2_view.hpp"

#include <commctrl.h>
#include <ole2.h>
#include <shlwapi.h>

#include <map>
#include <algorithm>
#include <utility>

#include "host/windows/webview2/webview2_com.hpp"
#include "host/windows/webview2/webview2_drop_target.hpp"
#include "host/windows/webview2/webview2_environment.hpp"
#include "host/windows/webview2/webview2_error.hpp"
#include "host/windows/webview2/webview2_runtime.hpp"
#include "host/windows/webview2/webview2_scheme.hpp"
#include "host/windows/webview2/webview2_wait.hpp"
#include "host/windows/win32/wide_text.hpp"
#include "host/windows/win32/window_theme.hpp"

namespace veloria::host::wv2 {

constexpr UINT_PTR kSubclassId = 0x7665;  // one subclass of ours per window

struct WebView2View::State {
    HostSink* sink = nullptr;
    std::string label;
    std::vector<std::string> schemes;
    std::function<bool(std::string_view)> navigation_check;
    std::function<bool(UINT, LPARAM)> menu_key;

    HWND window = nullptr;  // the game window
    HWND child = nullptr;   // the host child window
    bool com_initialised = false;
    bool ole_initialised = false;
    bool subclassed = false;
    bool drop_registered = false;
    // The top-level navigation under way, and whether it turned into a
    // download (the runtime then reports the navigation as failed).
    std::string navigating_to;
    bool download_started = false;

    ComPtr<ICoreWebView2Environment> environment;
    ComPtr<ICoreWebView2Controller> controller;
    ComPtr<ICoreWebView2> webview;
    std::vector<EventRegistration> registrations;
    ComPtr<IDropTarget> drop_target;

    // The page's frames: their registrations, and a count of the documents
    // each has shown, so an answer never reaches a later document.
    struct FrameWatch {
        std::vector<EventRegistration> registrations;
        std::shared_ptr<std::uint64_t> document = std::make_shared<std::uint64_t>(0);
    };
    std::map<ICoreWebView2Frame*, FrameWatch> frames;

    ~State() { tear_down(); }

    void resize(int width, int height) {
        if (controller) controller->put_Bounds(RECT{0, 0, width, height});
        if (child != nullptr)
            ::SetWindowPos(child, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    }

    void release_controller() {
        frames.clear();
        registrations.clear();
        webview.reset();
        if (controller) std::exchange(controller, nullptr)->Close();
    }

    void destroy_child() {
        if (drop_registered && child != nullptr) ::RevokeDragDrop(child);
        drop_registered = false;
        drop_target.reset();
        if (child != nullptr && ::IsWindow(child)) ::DestroyWindow(child);
        child = nullptr;
    }

    void tear_down() {
        if (subclassed && window != nullptr && ::IsWindow(window))
            ::RemoveWindowSubclass(window, &subclass_proc, kSubclassId);
        subclassed = false;
        release_controller();
        destroy_child();
        environment.reset();
        if (ole_initialised) ::OleUninitialize();
        ole_initialised = false;
        if (com_initialised) ::CoUninitialize();
        com_initialised = false;
    }

    static LRESULT CALLBACK subclass_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                          DWORD_PTR data) {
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
                ::RemoveWindowSubclass(window, &subclass_proc, kSubclassId);
                state->subclassed = false;
                state->release_controller();
                break;
            default:
                break;
        }
        return ::DefSubclassProc(window, message, wparam, lparam);
    }
};

namespace {

using StatePtr = std::shared_ptr<WebView2View::State>;
using WeakState = std::weak_ptr<WebView2View::State>;

// Every failure of a step ends creation with the same wording.
Error failed(HRESULT code, SourceLocation where = SourceLocation::current()) {
    return creation_error(webview2_error(code, where));
}

Result<void> register_host_class() {
    WNDCLASSEXW host_class{};
    host_class.cbSize = sizeof host_class;
    host_class.style = CS_HREDRAW | CS_VREDRAW;
    host_class.lpfnWndProc = ::DefWindowProcW;
    host_class.hInstance = ::GetModuleHandleW(nullptr);
    host_class.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    host_class.lpszClassName = kHostWindowClass;
    if (::RegisterClassExW(&host_class) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return failed(HRESULT_FROM_WIN32(::GetLastError()));
    return {};
}

std::vector<std::uint8_t> read_stream(IStream* stream) {
    std::vector<std::uint8_t> bytes;
    if (stream == nullptr) return bytes;
    // One byte past the bridge's limit is enough for the core to refuse it.
    std::uint8_t chunk[16384];
    ULONG got = 0;
    while (bytes.size() < kSchemeBodyReadLimit) {
        const auto want = static_cast<ULONG>(std::min<std::size_t>(sizeof chunk, kSchemeBodyReadLimit - bytes.size()));
        if (FAILED(stream->Read(chunk, want, &got)) || got == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return bytes;
}

std::vector<HttpHeader> read_headers(ICoreWebView2HttpRequestHeaders* headers) {
    std::vector<HttpHeader> out;
    if (headers == nullptr) return out;
    ComPtr<ICoreWebView2HttpHeadersCollectionIterator> iterator;
    if (FAILED(headers->GetIterator(iterator.put())) || !iterator) return out;
    BOOL has = FALSE;
    while (SUCCEEDED(iterator->get_HasCurrentHeader(&has)) && has) {
        CoTaskMemString name, value;
        if (SUCCEEDED(iterator->GetCurrentHeader(name.put(), value.put())))
            out.push_back({win32::narrow(name.text ? name.text : L""), win32::narrow(value.text ? value.text : L"")});
        BOOL next = FALSE;
        if (FAILED(iterator->MoveNext(&next)) || !next) break;
    }
    return out;
}

// Completes one deferred scheme request exactly once; a responder dropped
// unanswered still ends the page's request, with status 500.
class PendingResponse {
public:
    PendingResponse(WeakState state, ComPtr<ICoreWebView2WebResourceRequestedEventArgs> args,
                    ComPtr<ICoreWebView2Deferral> deferral)
        : state_(std::move(state)), args_(std::move(args)), deferral_(std::move(deferral)) {}
    PendingResponse(const PendingResponse&) = delete;
    PendingResponse& operator=(const PendingResponse&) = delete;
    ~PendingResponse() {
        if (done_) return;
        SchemeResponse fallback;
        fallback.status = 500;
        fallback.headers = {{"Content-Type", "text/plain"}};
        const std::string text = "the host gave no response";
        fallback.body.assign(text.begin(), text.end());
        complete(std::move(fallback));
    }

    void complete(SchemeResponse response) {
        if (done_) return;
        done_ = true;
        if (auto state = state_.lock(); state && state->environment) {
            ComPtr<IStream> body = ComPtr<IStream>::adopt(
                ::SHCreateMemStream(response.body.data(), static_cast<UINT>(response.body.size())));
            ComPtr<ICoreWebView2WebResourceResponse> answer;
            const std::wstring headers = response_headers_text(response.headers);
            const std::wstring reason = reason_phrase(response.status);
            if (SUCCEEDED(state->environment->CreateWebResourceResponse(body.get(), response.status, reason.c_str(),
                                                                         headers.c_str(), answer.put())))
                args_->put_Response(answer.get());
        }
        deferral_->Complete();
    }

private:
    WeakState state_;
    ComPtr<ICoreWebView2WebResourceRequestedEventArgs> args_;
    ComPtr<ICoreWebView2Deferral> deferral_;
    bool done_ = false;
};

HRESULT on_resource_requested(const WeakState& weak, ICoreWebView2WebResourceRequestedEventArgs* raw_args) {
    auto state = weak.lock();
    if (!state || raw_args == nullptr) return S_OK;
    auto args = ComPtr<ICoreWebView2WebResourceRequestedEventArgs>::retain(raw_args);
    ComPtr<ICoreWebView2WebResourceRequest> request;
    if (FAILED(args->get_Request(request.put())) || !request) return S_OK;

    CoTaskMemString uri;
    if (FAILED(request->get_Uri(uri.put())) || uri.text == nullptr) return S_OK;
    auto form = to_scheme_form(win32::narrow(uri.text), state->schemes);
    if (!form) return S_OK;  // a look-alike host: not ours, the runtime carries on

    SchemeRequest scheme_request;
    scheme_request.url = form->url;
    CoTaskMemString method;
    if (SUCCEEDED(request->get_Method(method.put())) && method.text != nullptr)
        scheme_request.method = win32::narrow(method.text);
    ComPtr<ICoreWebView2HttpRequestHeaders> headers;
    if (SUCCEEDED(request->get_Headers(headers.put()))) scheme_request.headers = read_headers(headers.get());
    ComPtr<IStream> content;
    if (SUCCEEDED(request->get_Content(content.put()))) scheme_request.body = read_stream(content.get());

    ComPtr<ICoreWebView2Deferral> deferral;
    if (FAILED(args->GetDeferral(deferral.put())) || !deferral) return E_FAIL;
    auto pending = std::make_shared<PendingResponse>(weak, args, deferral);
    state->sink->scheme_request(state->label, form->scheme, std::move(scheme_request),
                                [pending](SchemeResponse response) { pending->complete(std::move(response)); });
    return S_OK;
}

void run_script(const WeakState& weak, const std::string& script) {
    auto state = weak.lock();
    if (!state || !state->webview) return;
    static const auto ignore_result =
        make_handler<ICoreWebView2ExecuteScriptCompletedHandler>([](HRESULT, LPCWSTR) { return S_OK; });
    state->webview->ExecuteScript(win32::widen(script).c_str(), ignore_result.get());
}

// A message from a document; `reply` runs script in that same document.
HRESULT deliver_web_message(const WeakState& weak, ICoreWebView2WebMessageReceivedEventArgs* args, ScriptSink reply) {
    auto state = weak.lock();
    if (!state || args == nullptr) return S_OK;
    CoTaskMemString text;
    // The channel object only ever posts strings; anything else is not a call.
    if (FAILED(args->TryGetWebMessageAsString(text.put())) || text.text == nullptr) return S_OK;
    CoTaskMemString source;
    std::optional<std::string> source_url;
    if (SUCCEEDED(args->get_Source(source.put())) && source.text != nullptr && source.text[0] != L'\0')
        source_url = win32::narrow(source.text);
    state->sink->channel_message(state->label, win32::narrow(text.text), std::move(source_url), std::move(reply));
    return S_OK;
}

HRESULT on_web_message(const WeakState& weak, ICoreWebView2WebMessageReceivedEventArgs* args) {
    return deliver_web_message(weak, args, [weak](std::string script) { run_script(weak, script); });
}

// Frames post over their own channel: each gets its answers in its own
// document, identified by the source the runtime reports for it.
void watch_frame(const StatePtr& state, ICoreWebView2Frame* raw) {
    if (raw == nullptr || state->frames.contains(raw)) return;
    const auto frame = ComPtr<ICoreWebView2Frame>::retain(raw);
    const auto frame2 = frame.query<ICoreWebView2Frame2>();
    if (!frame2) return;  // a runtime too old to carry a frame's messages
    auto& watch = state->frames[raw];
    const WeakState weak = state;
    const auto document = watch.document;

    add_event(watch.registrations, frame2, &ICoreWebView2Frame2::add_ContentLoading,
                  &ICoreWebView2Frame2::remove_ContentLoading,
                  make_handler<ICoreWebView2FrameContentLoadingEventHandler>(
                      [document](ICoreWebView2Frame*, ICoreWebView2ContentLoadingEventArgs*) {
                          ++*document;
                          return S_OK;
                      }));
    add_event(
        watch.registrations, frame2, &ICoreWebView2Frame2::add_WebMessageReceived,
        &ICoreWebView2Frame2::remove_WebMessageReceived,
        make_handler<ICoreWebView2FrameWebMessageReceivedEventHandler>(
            [weak, document](ICoreWebView2Frame* sender, ICoreWebView2WebMessageReceivedEventArgs* args) {
                auto target = ComPtr<ICoreWebView2Frame>::retain(sender).query<ICoreWebView2Frame2>();
                if (!target) return S_OK;
                const std::uint64_t sent_from = *document;
                return deliver_web_message(weak, args, [target, document, sent_from](std::string script) {
                    if (*document != sent_from) return;  // that document is gone
                    static const auto ignore_result = make_handler<ICoreWebView2ExecuteScriptCompletedHandler>(
                        [](HRESULT, LPCWSTR) { return S_OK; });
                    target->ExecuteScript(win32::widen(script).c_str(), ignore_result.get());
                });
            }));
    if (const auto frame7 = frame.query<ICoreWebView2Frame7>()) {
        add_event(watch.registrations, frame7, &ICoreWebView2Frame7::add_FrameCreated,
                      &ICoreWebView2Frame7::remove_FrameCreated,
                      make_handler<ICoreWebView2FrameChildFrameCreatedEventHandler>(
                          [weak](ICoreWebView2Frame*, ICoreWebView2FrameCreatedEventArgs* args) {
                              ComPtr<ICoreWebView2Frame> child;
                              auto s = weak.lock();
                              if (s && args != nullptr && SUCCEEDED(args->get_Frame(child.put())))
                                  watch_frame(s, child.get());
                              return S_OK;
                          }));
    }
    add_event(watch.registrations, frame, &ICoreWebView2Frame::add_Destroyed,
                  &ICoreWebView2Frame::remove_Destroyed,
                  make_handler<ICoreWebView2FrameDestroyedEventHandler>(
                      [weak, raw, document](ICoreWebView2Frame*, IUnknown*) {
                          ++*document;
                          if (auto s = weak.lock()) s->frames.erase(raw);
                          return S_OK;
                      }));
}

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
    const LoadFailure failure =
        std::exchange(state->download_started, false) ? LoadFailure::Cancelled : classify_web_error(status);
    state->sink->load_failed(state->label, state->navigating_to, failure);
    return S_OK;
}

HRESULT on_process_failed(const WeakState& weak, ICoreWebView2ProcessFailedEventArgs* args) {
    auto state = weak.lock();
    if (!state || !state->webview || args == nullptr) return S_OK;
    COREWEBVIEW2_PROCESS_FAILED_KIND kind = COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
    if (FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
    // Only the page's own renderer: a frame's renderer leaves the page
    // standing, and the other processes are the runtime's to restart.
    if (kind != COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED &&
        kind != COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE)
        return S_OK;
    CoTaskMemString source;
    std::string page;
    if (SUCCEEDED(state->webview->get_Source(source.put())) && source.text != nullptr) page = win32::narrow(source.text);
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

template <class Source, class Handler>
Result<void> subscribe(const StatePtr& state, const ComPtr<Source>& source,
                       HRESULT (STDMETHODCALLTYPE Source::*add)(Handler*, EventRegistrationToken*),
                       HRESULT (STDMETHODCALLTYPE Source::*remove)(EventRegistrationToken),
                       const ComPtr<Handler>& handler) {
    if (const HRESULT hr = add_event(state->registrations, source, add, remove, handler); FAILED(hr))
        return failed(hr);
    return {};
}

#define VELORIA_WV2_TRY(call)                          \
    do {                                               \
        if (const HRESULT hr_ = (call); FAILED(hr_)) \
            return failed(hr_);                        \
    } while (0)
#define VELORIA_WV2_TRY_RESULT(expr)             \
    do {                                         \
        if (auto r_ = (expr); !r_) return r_.error(); \
    } while (0)

Result<void> create_controller(const StatePtr& state) {
    auto outcome = std::make_shared<Completion<ComPtr<ICoreWebView2Controller>>>();
    auto handler = make_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        [outcome](HRESULT code, ICoreWebView2Controller* controller) {
            outcome->finish(code, ComPtr<ICoreWebView2Controller>::retain(controller));
            return S_OK;
        });
    if (auto environment10 = state->environment.query<ICoreWebView2Environment10>()) {
        ComPtr<ICoreWebView2ControllerOptions> options;
        VELORIA_WV2_TRY(environment10->CreateCoreWebView2ControllerOptions(options.put()));
        VELORIA_WV2_TRY(options->put_IsInPrivateModeEnabled(FALSE));
        VELORIA_WV2_TRY(environment10->CreateCoreWebView2ControllerWithOptions(state->child, options.get(),
                                                                               handler.get()));
    } else {
        VELORIA_WV2_TRY(state->environment->CreateCoreWebView2Controller(state->child, handler.get()));
    }
    if (auto waited = wait_for(outcome); !waited) return creation_error(waited.error());
    VELORIA_WV2_TRY(outcome->code);
    if (!outcome->value) return failed(E_POINTER);
    state->controller = outcome->value;
    VELORIA_WV2_TRY(state->controller->get_CoreWebView2(state->webview.put()));
    if (!state->webview) return failed(E_POINTER);
    return {};
}

Result<void> apply_settings(const StatePtr& state) {
    ComPtr<ICoreWebView2Settings> settings;
    VELORIA_WV2_TRY(state->webview->get_Settings(settings.put()));
    if (!settings) return failed(E_POINTER);
    VELORIA_WV2_TRY(settings->put_IsStatusBarEnabled(FALSE));
    VELORIA_WV2_TRY(settings->put_AreDefaultContextMenusEnabled(TRUE));
    VELORIA_WV2_TRY(settings->put_IsZoomControlEnabled(FALSE));
    VELORIA_WV2_TRY(settings->put_AreDevToolsEnabled(FALSE));
    VELORIA_WV2_TRY(settings->put_IsScriptEnabled(TRUE));
    // The user agent stays the runtime's; browser accelerator keys keep their default.
    if (auto settings4 = settings.query<ICoreWebView2Settings4>())
        VELORIA_WV2_TRY(settings4->put_IsGeneralAutofillEnabled(TRUE));
    if (auto settings5 = settings.query<ICoreWebView2Settings5>())
        VELORIA_WV2_TRY(settings5->put_IsPinchZoomEnabled(FALSE));
    if (auto settings6 = settings.query<ICoreWebView2Settings6>())
        VELORIA_WV2_TRY(settings6->put_IsSwipeNavigationEnabled(FALSE));
    if (auto settings9 = settings.query<ICoreWebView2Settings9>())
        VELORIA_WV2_TRY(settings9->put_IsNonClientRegionSupportEnabled(TRUE));
    return {};
}

Result<void> register_page_requests(const StatePtr& state) {
    const WeakState weak = state;
    const auto& webview = state->webview;

    // A page's window.close(): the web view goes, the game window stays.
    VELORIA_WV2_TRY_RESULT(subscribe(
        state, webview, &ICoreWebView2::add_WindowCloseRequested, &ICoreWebView2::remove_WindowCloseRequested,
        make_handler<ICoreWebView2WindowCloseRequestedEventHandler>([weak](ICoreWebView2*, IUnknown*) {
            if (auto s = weak.lock()) {
                // Leave the registrations in place: this handler is running.
                if (s->controller) std::exchange(s->controller, nullptr)->Close();
                s->destroy_child();
            }
            return S_OK;
        })));

    VELORIA_WV2_TRY_RESULT(subscribe(
        state, webview, &ICoreWebView2::add_NavigationStarting, &ICoreWebView2::remove_NavigationStarting,
        make_handler<ICoreWebView2NavigationStartingEventHandler>(
            [weak](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
                auto s = weak.lock();
                if (!s || args == nullptr) return S_OK;
                CoTaskMemString uri;
                if (FAILED(args->get_Uri(uri.put()))) return S_OK;
                s->navigating_to = win32::narrow(uri.text ? uri.text : L"");
                s->download_started = false;
                if (s->navigation_check && !s->navigation_check(s->navigating_to)) args->put_Cancel(TRUE);
                return S_OK;
            })));

    VELORIA_WV2_TRY_RESULT(subscribe(
        state, webview, &ICoreWebView2::add_NewWindowRequested, &ICoreWebView2::remove_NewWindowRequested,
        make_handler<ICoreWebView2NewWindowRequestedEventHandler>(
            [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
                if (args != nullptr) args->put_Handled(TRUE);
                return S_OK;
            })));

    // Downloads go where the runtime proposes, without its dialog.
    if (auto webview4 = webview.query<ICoreWebView2_4>()) {
        VELORIA_WV2_TRY_RESULT(subscribe(
            state, webview4, &ICoreWebView2_4::add_DownloadStarting, &ICoreWebView2_4::remove_DownloadStarting,
            make_handler<ICoreWebView2DownloadStartingEventHandler>(
                [weak](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) {
                    if (auto s = weak.lock()) s->download_started = true;
                    if (args != nullptr) args->put_Handled(TRUE);
                    return S_OK;
                })));
    }

    // Keys the engine holds while the web view has the focus never reach the
    // host's loop: the window's menu accelerators are offered them here.
    VELORIA_WV2_TRY_RESULT(subscribe(
        state, state->controller, &ICoreWebView2Controller::add_AcceleratorKeyPressed,
        &ICoreWebView2Controller::remove_AcceleratorKeyPressed,
        make_handler<ICoreWebView2AcceleratorKeyPressedEventHandler>(
            [weak](ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
                return on_accelerator_key(weak, args);
            })));

    // A page that cannot load, and a renderer that dies: the core decides.
    VELORIA_WV2_TRY_RESULT(subscribe(
        state, webview, &ICoreWebView2::add_NavigationCompleted, &ICoreWebView2::remove_NavigationCompleted,
        make_handler<ICoreWebView2NavigationCompletedEventHandler>(
            [weak](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
                return on_navigation_completed(weak, args);
            })));
    VELORIA_WV2_TRY_RESULT(subscribe(
        state, webview, &ICoreWebView2::add_ProcessFailed, &ICoreWebView2::remove_ProcessFailed,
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
    VELORIA_WV2_TRY_RESULT(subscribe(
        state, webview, &ICoreWebView2::add_ContentLoading, &ICoreWebView2::remove_ContentLoading,
        make_handler<ICoreWebView2ContentLoadingEventHandler>(
            [weak](ICoreWebView2* sender, ICoreWebView2ContentLoadingEventArgs*) {
                auto s = weak.lock();
                if (!s || sender == nullptr) return S_OK;
                CoTaskMemString source;
                std::string url;
                if (SUCCEEDED(sender->get_Source(source.put())) && source.text != nullptr) url = win32::narrow(source.text);
                s->sink->document_committed(s->label, url);
                return S_OK;
            })));
    VELORIA_WV2_TRY_RESULT(subscribe(
        state, webview, &ICoreWebView2::add_WebMessageReceived, &ICoreWebView2::remove_WebMessageReceived,
        make_handler<ICoreWebView2WebMessageReceivedEventHandler>(
            [weak](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
                return on_web_message(weak, args);
            })));

    if (auto webview4 = webview.query<ICoreWebView2_4>()) {
        VELORIA_WV2_TRY_RESULT(subscribe(
            state, webview4, &ICoreWebView2_4::add_FrameCreated, &ICoreWebView2_4::remove_FrameCreated,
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
            VELORIA_WV2_TRY(webview->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL));
    }
    return subscribe(state, webview, &ICoreWebView2::add_WebResourceRequested,
                     &ICoreWebView2::remove_WebResourceRequested,
                     make_handler<ICoreWebView2WebResourceRequestedEventHandler>(
                         [weak](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
                             return on_resource_requested(weak, args);
                         }));
}

Result<void> register_scripts(const StatePtr& state, const std::vector<DocumentScript>& scripts) {
    for (const auto& script : scripts) {
        auto outcome = std::make_shared<Completion<>>();
        auto handler = make_handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
            [outcome](HRESULT code, LPCWSTR) {
                outcome->finish(code);
                return S_OK;
            });
        VELORIA_WV2_TRY(state->webview->AddScriptToExecuteOnDocumentCreated(win32::widen(script.source).c_str(),
                                                                            handler.get()));
        if (auto waited = wait_for(outcome); !waited) return creation_error(waited.error());
        VELORIA_WV2_TRY(outcome->code);
    }
    return {};
}

Result<void> take_over_drops(const StatePtr& state) {
    if (auto controller4 = state->controller.query<ICoreWebView2Controller4>())
        VELORIA_WV2_TRY(controller4->put_AllowExternalDrop(FALSE));
    // OLE drag and drop needs OLE on this thread, not only COM.
    VELORIA_WV2_TRY(::OleInitialize(nullptr));
    state->ole_initialised = true;
    const WeakState weak = state;
    state->drop_target = make_drop_target(state->child, [weak](const DragEvent& event) {
        if (auto s = weak.lock()) s->sink->drag_event(s->label, event);
    });
    VELORIA_WV2_TRY(::RegisterDragDrop(state->child, state->drop_target.get()));
    state->drop_registered = true;
    return {};
}

}  // namespace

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

Result<std::unique_ptr<WebView2View>> create_webview2_view(const WebViewSetup& setup, HostSink& sink) {
    auto state = std::make_shared<WebView2View::State>();
    state->sink = &sink;
    state->label = setup.label;
    state->schemes = setup.schemes;
    state->navigation_check = setup.navigation_check;
    state->menu_key = setup.menu_key;
    state->window = setup.window;

    // 1. A single-threaded apartment on the event-loop thread.
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(com)) return failed(com);
    state->com_initialised = true;

    // 2. The host child window, filling the game window's client area.
    VELORIA_WV2_TRY_RESULT(register_host_class());
    RECT client{};
    ::GetClientRect(setup.window, &client);
    state->child = ::CreateWindowExW(0, kHostWindowClass, L"", WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0,
                                     client.right - client.left, client.bottom - client.top, setup.window,
                                     nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (state->child == nullptr) return failed(HRESULT_FROM_WIN32(::GetLastError()));
    ::SetWindowPos(state->child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    // 3. The environment.
    auto environment = create_environment(setup.profile_folder);
    if (!environment) return creation_error(environment.error());
    state->environment = std::move(environment.value());

    // 4. The controller and its web view.
    VELORIA_WV2_TRY_RESULT(create_controller(state));

    // 5. The colour scheme, where the runtime has profiles.
    if (auto webview13 = state->webview.query<ICoreWebView2_13>()) {
        ComPtr<ICoreWebView2Profile> profile;
        VELORIA_WV2_TRY(webview13->get_Profile(profile.put()));
        if (profile)
            VELORIA_WV2_TRY(profile->put_PreferredColorScheme(win32::window_theme_is_dark()
                                                                  ? COREWEBVIEW2_PREFERRED_COLOR_SCHEME_DARK
                                                                  : COREWEBVIEW2_PREFERRED_COLOR_SCHEME_LIGHT));
    }

    // 6. Settings, in order.
    VELORIA_WV2_TRY_RESULT(apply_settings(state));

    // 7 to 10. Close request, navigation check, new windows, downloads.
    VELORIA_WV2_TRY_RESULT(register_page_requests(state));

    // 11. Bridge channel and host schemes.
    VELORIA_WV2_TRY_RESULT(register_channel_and_schemes(state));

    // 12. Document-start scripts, one at a time.
    VELORIA_WV2_TRY_RESULT(register_scripts(state, setup.scripts));

    // 13. The page.
    VELORIA_WV2_TRY(state->webview->Navigate(win32::widen(setup.url).c_str()));

    // 14. Follow the game window; show the view and give it the focus.
    if (!::SetWindowSubclass(setup.window, &WebView2View::State::subclass_proc, kSubclassId,
                             reinterpret_cast<DWORD_PTR>(state.get())))
        return failed(E_FAIL);
    state->subclassed = true;
    VELORIA_WV2_TRY(state->controller->put_IsVisible(TRUE));
    VELORIA_WV2_TRY(state->controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC));

    // 15. Dropped files, then the final size.
    VELORIA_WV2_TRY_RESULT(take_over_drops(state));
    RECT child_client{};
    ::GetClientRect(state->child, &child_client);
    VELORIA_WV2_TRY(state->controller->put_Bounds(child_client));

    return std::make_unique<WebView2View>(std::move(state));
}

win32::WebViewFactory webview2_factory(bool runtime_available, std::string identifier) {
    return [runtime_available, identifier = std::move(identifier)](
               const win32::AttachmentContext& context) -> Result<std::unique_ptr<win32::WebViewAttachment>> {
        auto folder = prepare_profile_folder(identifier);
        if (!folder) return folder.error();
        if (auto gate = runtime_gate(runtime_available); !gate) return gate.error();
        WebViewSetup setup;
        setup.window = context.window;
        setup.label = context.plan.label;
        setup.url = context.plan.url;
        setup.scripts = context.plan.scripts;
        setup.schemes = context.plan.schemes;
        setup.menu_key = context.menu_key;
        setup.profile_folder = std::move(folder.value());
        auto view = create_webview2_view(setup, context.sink);
        if (!view) return view.error();
        return std::unique_ptr<win32::WebViewAttachment>(std::move(view.value()));
    };
}

}  // namespace veloria::host::wv2
