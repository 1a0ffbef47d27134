// How the host schemes travel through WebView2: as http://<scheme>.localhost
// URLs caught by a request filter, answered with a runtime response.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/backend.hpp"

namespace veloria::host::wv2 {

struct SchemeUrl {
    std::string scheme;
    std::string url;  // "<scheme>://localhost<path>"
};

// The host scheme a runtime URL belongs to and its scheme form, or none when
// the URL's authority is not exactly "<scheme>.localhost" for one of
// `schemes` (the filter's wildcard also lets through look-alike hosts).
std::optional<SchemeUrl> to_scheme_form(std::string_view url, const std::vector<std::string>& schemes);

// The request filter of one scheme: every URL that begins "http://<scheme>.".
std::wstring request_filter(std::string_view scheme);

// "Name: value" lines joined by CRLF, as the runtime takes response headers.
// A header whose name or value holds a line break is dropped.
std::wstring response_headers_text(const std::vector<HttpHeader>& headers);

// The standard reason phrase of an HTTP status ("OK", "Not Found"); empty
// for codes without one.
std::wstring reason_phrase(int status);

}  // namespace veloria::host::wv2
