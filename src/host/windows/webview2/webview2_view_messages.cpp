// What a page sends the host (web messages, requests to the host schemes)
// and the scripts the host runs in it.
#include <shlwapi.h>

#include <algorithm>
#include <cwchar>
#include <memory>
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
    auto pending = std::make_shared<PendingResponse>(weak, args, deferral);
    state->sink->scheme_request(state->label, form->scheme, std::move(scheme_request),
                                [pending](SchemeResponse response) { pending->complete(std::move(response)); });
    return S_OK;
}

void run_script(const WeakState& weak, const std::string& script) {
    auto state = weak.lock();
    if (!state || !state->webview) return;
    execute_script(state->webview, script);
}

HRESULT deliver_web_message(const WeakState& weak, ICoreWebView2WebMessageReceivedEventArgs* args, ScriptSink reply) {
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
    state->sink->channel_message(state->label, win32::narrow(sent), std::move(source_url), std::move(reply));
    return S_OK;
}

HRESULT on_web_message(const WeakState& weak, ICoreWebView2WebMessageReceivedEventArgs* args) {
    return deliver_web_message(weak, args, [weak](std::string script) { run_script(weak, script); });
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
