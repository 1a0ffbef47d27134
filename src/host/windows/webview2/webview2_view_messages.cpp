// What a page sends the host (web messages, requests to the host schemes)
// and the scripts the host runs in it.
#include <shlwapi.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cwchar>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <utility>

#include "host/windows/webview2/webview2_error.hpp"
#include "host/windows/webview2/webview2_scheme.hpp"
#include "host/windows/webview2/webview2_view_state.hpp"
#include "host/windows/webview2/webview2_wait.hpp"

namespace veloria::host::wv2 {
namespace {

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
    PendingResponse(WeakState state, std::uint64_t generation, ComPtr<ICoreWebView2WebResourceRequestedEventArgs> args,
                    ComPtr<ICoreWebView2Deferral> deferral)
        : state_(std::move(state)), generation_(generation), args_(std::move(args)), deferral_(std::move(deferral)) {}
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
        // A web view that closed meanwhile took its requests with it.
        auto state = state_.lock();
        if (!state || !state->webview || state->generation != generation_) return;
        if (state->environment) {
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
    std::uint64_t generation_;
    ComPtr<ICoreWebView2WebResourceRequestedEventArgs> args_;
    ComPtr<ICoreWebView2Deferral> deferral_;
    bool done_ = false;
};

}  // namespace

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
    auto pending = std::make_shared<PendingResponse>(weak, state->generation, args, deferral);
    state->sink->scheme_request(state->label, form->scheme, std::move(scheme_request),
                                [pending](SchemeResponse response) { pending->complete(std::move(response)); });
    return S_OK;
}

void run_script(const WeakState& weak, const std::string& script) {
    auto state = weak.lock();
    if (!state || !state->webview) return;
    execute_script(state->webview, script);
}

namespace {

// The web view's own event carries the top-level document's messages; a
// frame's event (webview2_view_frames.cpp) that frame's.
HRESULT deliver_message_from(const WeakState& weak, FrameRole role,
                             ICoreWebView2WebMessageReceivedEventArgs* args, ScriptSink reply) {
    auto state = weak.lock();
    if (!state || args == nullptr) return S_OK;
    CoTaskMemString text;
    // The channel object only ever posts strings; anything else is not a call.
    if (FAILED(args->TryGetWebMessageAsString(text.put())) || text.text == nullptr) return S_OK;
    // Measured before it is copied: of a text over the bridge's limit only
    // enough is narrowed for the core to see that it is too long and still
    // read its head (which comes first) to answer the call's error. Each
    // UTF-16 unit becomes at least one byte, so the copy stays over the limit.
    const std::size_t length = ::wcsnlen(text.text, kChannelTextReadLimit);
    const std::wstring_view sent(text.text, length);
    CoTaskMemString source;
    std::optional<std::string> source_url;
    if (SUCCEEDED(args->get_Source(source.put())) && source.text != nullptr && source.text[0] != L'\0')
        source_url = win32::narrow(source.text);
    state->sink->channel_message_from(state->label, role, win32::narrow(sent), std::move(source_url),
                                      std::move(reply));
    return S_OK;
}

// Bounds on what a drag message may make the host read.
constexpr std::size_t kDragMessageLimit = 1024;
constexpr UINT32 kDroppedFilesLimit = 1024;

std::optional<DragKind> drag_kind(const std::string& name) {
    if (name == "enter") return DragKind::Enter;
    if (name == "over") return DragKind::Over;
    if (name == "drop") return DragKind::Drop;
    if (name == "leave") return DragKind::Leave;
    return std::nullopt;
}

// The paths of the files the runtime handed over with the message; objects
// that are not files on disk have none.
std::vector<std::string> dropped_paths(ICoreWebView2WebMessageReceivedEventArgs* args) {
    std::vector<std::string> paths;
    auto args2 = ComPtr<ICoreWebView2WebMessageReceivedEventArgs>::retain(args)
                     .query<ICoreWebView2WebMessageReceivedEventArgs2>();
    ComPtr<ICoreWebView2ObjectCollectionView> objects;
    UINT32 count = 0;
    if (!args2 || FAILED(args2->get_AdditionalObjects(objects.put())) || !objects ||
        FAILED(objects->get_Count(&count)))
        return paths;
    for (UINT32 i = 0; i < count && i < kDroppedFilesLimit; ++i) {
        ComPtr<IUnknown> object;
        if (FAILED(objects->GetValueAtIndex(i, object.put())) || !object) continue;
        const auto file = object.query<ICoreWebView2File>();
        CoTaskMemString path;
        if (file && SUCCEEDED(file->get_Path(path.put())) && path.text != nullptr && path.text[0] != L'\0')
            paths.push_back(win32::narrow(path.text));
    }
    return paths;
}

// A file drag the top document's drop script forwarded:
// {"veloriaDrag": "enter" | "over" | "drop" | "leave", "x": ..., "y": ...}
// in viewport pixels, which are the client area's logical pixels.
bool forward_drag(const StatePtr& state, ICoreWebView2WebMessageReceivedEventArgs* args) {
    CoTaskMemString text;
    if (FAILED(args->get_WebMessageAsJson(text.put())) || text.text == nullptr) return false;
    const std::string json_text = win32::narrow(text.text);
    if (json_text.size() > kDragMessageLimit) return false;
    const auto message = nlohmann::json::parse(json_text, nullptr, false);
    if (!message.is_object()) return false;
    const auto name = message.find("veloriaDrag");
    if (name == message.end() || !name->is_string()) return false;
    const auto kind = drag_kind(name->get<std::string>());
    if (!kind) return false;
    DragEvent event;
    event.kind = *kind;
    if (*kind != DragKind::Leave) {
        const auto x = message.find("x");
        const auto y = message.find("y");
        if (x == message.end() || y == message.end() || !x->is_number() || !y->is_number()) return false;
        event.x = x->get<double>();
        event.y = y->get<double>();
    }
    if (*kind == DragKind::Drop) {
        event.paths = dropped_paths(args);
        // Nothing on disk was dropped: the drag only ended.
        if (event.paths.empty()) event = DragEvent{DragKind::Leave, {}, 0, 0};
    }
    state->sink->drag_event(state->label, event);
    return true;
}

}  // namespace

HRESULT deliver_web_message(const WeakState& weak, ICoreWebView2WebMessageReceivedEventArgs* args, ScriptSink reply) {
    return deliver_message_from(weak, FrameRole::Frame, args, std::move(reply));
}

HRESULT on_web_message(const WeakState& weak, ICoreWebView2WebMessageReceivedEventArgs* args) {
    // Bridge calls are strings; the drop script posts objects.
    CoTaskMemString text;
    if (args != nullptr && FAILED(args->TryGetWebMessageAsString(text.put()))) {
        if (auto state = weak.lock()) forward_drag(state, args);
        return S_OK;
    }
    return deliver_message_from(weak, FrameRole::Top, args,
                                [weak](std::string script) { run_script(weak, script); });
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

}  // namespace veloria::host::wv2
