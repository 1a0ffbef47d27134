/*
 * Translates between the host's custom schemes and the http form used in the web view, and formats
 * response headers and status text. Incoming URLs are matched against the known schemes and
 * rewritten.
 */
#include "host/windows/webview2/webview2_scheme.hpp"

#include "host/windows/win32/wide_text.hpp"

namespace veloria::host::wv2 {

std::optional<SchemeUrl> to_scheme_form(std::string_view url, const std::vector<std::string>& schemes) {
    constexpr std::string_view kPrefix = "http://";
    if (url.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
    const std::string_view rest = url.substr(kPrefix.size());
    const std::size_t end = rest.find_first_of("/?#");
    const std::string_view authority = rest.substr(0, end);
    const std::string_view tail = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    for (const auto& scheme : schemes) {
        if (authority != scheme + ".localhost") continue;
        std::string path(tail);
        // A tail may be empty or start with a query or fragment: "?q=1" becomes "/?q=1".
        if (path.empty() || path.front() != '/') path.insert(0, "/");
        return SchemeUrl{scheme, scheme + "://localhost" + path};
    }
    return std::nullopt;
}

std::wstring request_filter(std::string_view scheme) { return L"http://" + win32::widen(scheme) + L".*"; }

std::wstring response_headers_text(const std::vector<HttpHeader>& headers) {
    std::wstring text;
    for (const auto& header : headers) {
        // A line break inside a name or value would start another header line in the joined text.
        if (header.name.find_first_of("\r\n") != std::string::npos ||
            header.value.find_first_of("\r\n") != std::string::npos)
            continue;
        // The break goes between headers, so the text does not end with one.
        if (!text.empty()) text += L"\r\n";
        text += win32::widen(header.name) + L": " + win32::widen(header.value);
    }
    return text;
}

std::wstring reason_phrase(int status) {
    switch (status) {
        case 200: return L"OK";
        case 201: return L"Created";
        case 204: return L"No Content";
        case 301: return L"Moved Permanently";
        case 302: return L"Found";
        case 304: return L"Not Modified";
        case 400: return L"Bad Request";
        case 401: return L"Unauthorized";
        case 403: return L"Forbidden";
        case 404: return L"Not Found";
        case 405: return L"Method Not Allowed";
        case 500: return L"Internal Server Error";
        case 501: return L"Not Implemented";
        case 503: return L"Service Unavailable";
        default: return L"";
    }
}

}  // namespace veloria::host::wv2
