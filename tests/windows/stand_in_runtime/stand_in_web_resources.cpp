// The page's requests the host answers: headers, request, response and the
// WebResourceRequested arguments, and the stream and header helpers they use.
#include "stand_in_objects.hpp"
#include "stand_in_out_params.hpp"

#include <shlwapi.h>

#include <cwctype>

namespace veloria::standin {

// Accepts lines ending in "\n" or "\r\n" and drops those without a colon. "Accept: x\r\n\r\nB:y"
// gives (Accept, x) and (B, y); the blank line between them is skipped.
HeaderList parse_header_lines(const std::wstring& text) {
    HeaderList headers;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(L'\n', start);
        // The last line may lack its newline; it then runs to the end of the text.
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        // Only the first colon splits the line, so "Host: a:80" keeps "a:80" as its value. Leading
        // spaces are stripped from the value, while the name is taken as it stands.
        if (const std::size_t colon = line.find(L':'); colon != std::wstring::npos) {
            std::wstring value = line.substr(colon + 1);
            while (!value.empty() && value.front() == L' ') value.erase(0, 1);
            headers.emplace_back(line.substr(0, colon), value);
        }
        // When the text ended without a newline, this puts start one past the size and the loop
        // stops.
        start = end + 1;
    }
    return headers;
}

// SHCreateMemStream copies the bytes, so the caller's buffer may go away afterwards. It returns a
// reference that is already ours, hence adopt and not retain, which would leak one.
ComPtr<IStream> memory_stream(const void* data, std::size_t size) {
    return ComPtr<IStream>::adopt(::SHCreateMemStream(static_cast<const BYTE*>(data), static_cast<UINT>(size)));
}

// Returns the whole content wherever the stream's position was, and leaves the position at the
// end. A null stream gives no bytes, the same as an empty one.
std::vector<unsigned char> read_all(IStream* stream) {
    std::vector<unsigned char> bytes;
    if (stream == nullptr) return bytes;
    LARGE_INTEGER zero{};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    unsigned char chunk[4096];
    // Read may report success with fewer bytes than asked for, or with none at the end, so the
    // loop trusts the count and stops at 0. A 5000-byte stream can arrive as 4096, then 904, then
    // 0.
    ULONG got = 0;
    while (SUCCEEDED(stream->Read(chunk, sizeof chunk, &got)) && got > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    return bytes;
}

// Header names compare without regard to case, so "Content-Type" equals "content-type". The
// lengths are compared first, which keeps the index within both strings.
bool same_header_name(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::towlower(a[i]) != std::towlower(b[i])) return false;
    return true;
}

namespace {

// Builds a new list with the matches in their original order, duplicates included. A null name
// matches nothing, so the lookups built on this treat it as an absent header.
HeaderList matching(const HeaderList& headers, LPCWSTR name) {
    HeaderList out;
    for (const auto& header : headers)
        if (name != nullptr && same_header_name(header.first, name)) out.push_back(header);
    return out;
}

}  // namespace

// ---- headers -------------------------------------------------------------

HRESULT RequestHeaders::GetHeader(LPCWSTR name, LPWSTR* value) {
    const auto found = matching(headers_, name);
    if (found.empty()) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    // With several headers of one name, the earliest in the list wins; GetHeaders gives them all.
    return copy_to_caller(found.front().second, value);
}
HRESULT RequestHeaders::GetHeaders(LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** iter) {
    // No match is not an error here, unlike in GetHeader: the caller gets an iterator over an
    // empty list. hand_out adds the caller's reference before the temporary ComPtr drops its own.
    return hand_out(make_com_object<HeaderIterator>(matching(headers_, name)), iter);
}
HRESULT RequestHeaders::Contains(LPCWSTR name, BOOL* contains) { return read_flag(!matching(headers_, name).empty(), contains); }
HRESULT RequestHeaders::SetHeader(LPCWSTR name, LPCWSTR value) {
    journal("RequestHeaders.SetHeader", {text(name), text(value)});
    // Setting replaces every header of that name and puts the new one last: from A:1, B:2, a:3,
    // setting A to 4 leaves B:2, A:4.
    RemoveHeader(name);
    headers_.emplace_back(name, value != nullptr ? value : L"");
    return S_OK;
}
HRESULT RequestHeaders::RemoveHeader(LPCWSTR name) {
    // Removing an absent or null name changes nothing and still succeeds, which lets SetHeader
    // call this without checking first.
    std::erase_if(headers_, [&](const auto& h) { return name != nullptr && same_header_name(h.first, name); });
    return S_OK;
}
HRESULT RequestHeaders::GetIterator(ICoreWebView2HttpHeadersCollectionIterator** iter) {
    return hand_out(make_com_object<HeaderIterator>(headers_), iter);
}

HRESULT ResponseHeaders::AppendHeader(LPCWSTR name, LPCWSTR value) {
    if (name == nullptr) return E_INVALIDARG;
    // Appending keeps earlier headers of the same name, which a response needs for repeated ones
    // such as Set-Cookie.
    headers.emplace_back(name, value != nullptr ? value : L"");
    return S_OK;
}
HRESULT ResponseHeaders::Contains(LPCWSTR name, BOOL* contains) { return read_flag(!matching(headers, name).empty(), contains); }
HRESULT ResponseHeaders::GetHeader(LPCWSTR name, LPWSTR* value) {
    const auto found = matching(headers, name);
    // A missing header is reported before value is looked at, so the output is left untouched in
    // that case.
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
    offer({iid_of<ICoreWebView2WebResourceRequest>});
}
HRESULT Request::put_Uri(LPCWSTR uri) {
    uri_ = uri != nullptr ? uri : L"";
    return S_OK;
}
HRESULT Request::put_Method(LPCWSTR method) {
    method_ = method != nullptr ? method : L"";
    return S_OK;
}
// A request without content succeeds and hands out null, so callers must check the pointer as well
// as the result. Otherwise they share this very stream, position included.
HRESULT Request::get_Content(IStream** content) { return hand_out(content_, content); }
HRESULT Request::put_Content(IStream* content) {
    // The request takes its own reference, so the caller may release the stream after the call.
    content_ = ComPtr<IStream>::retain(content);
    return S_OK;
}
// The caller gets the live header object, not a copy: what it sets there is seen by whoever asks
// this request for its headers next.
HRESULT Request::get_Headers(ICoreWebView2HttpRequestHeaders** headers) { return hand_out(headers_, headers); }

Response::Response(ComPtr<IStream> content, int status, std::wstring reason, HeaderList headers)
    : content_(std::move(content)), status_(status), reason_(std::move(reason)),
      headers_(make_com_object<ResponseHeaders>(std::move(headers))) {
    offer({iid_of<ICoreWebView2WebResourceResponse>});
}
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
    status_ = status;
    return S_OK;
}
HRESULT Response::put_ReasonPhrase(LPCWSTR phrase) {
    reason_ = phrase != nullptr ? phrase : L"";
    return S_OK;
}

HRESULT ResourceRequestedArgs::get_Request(ICoreWebView2WebResourceRequest** request) {
    return hand_out(request_, request);
}
HRESULT ResourceRequestedArgs::get_Response(ICoreWebView2WebResourceResponse** response) {
    // Until a response has been put, this succeeds with a null pointer.
    return hand_out(response_, response);
}
HRESULT ResourceRequestedArgs::put_Response(ICoreWebView2WebResourceResponse* response) {
    journal("WebResourceRequestedEventArgs.put_Response");
    // A later call replaces the earlier response, whose reference held here is dropped.
    response_ = ComPtr<ICoreWebView2WebResourceResponse>::retain(response);
    return S_OK;
}
HRESULT ResourceRequestedArgs::GetDeferral(ICoreWebView2Deferral** deferral) {
    journal("WebResourceRequestedEventArgs.GetDeferral");
    // The deferral is made on first demand and then kept: two calls write two journal lines but
    // receive the same object.
    if (!deferral_) deferral_ = make_com_object<Deferral>();
    return hand_out(deferral_, deferral);
}
// The context is fixed to FETCH for every request, whatever context a filter was added with.
HRESULT ResourceRequestedArgs::get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) {
    if (context == nullptr) return E_POINTER;
    *context = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH;
    return S_OK;
}

}  // namespace veloria::standin
