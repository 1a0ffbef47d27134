/*
 * Scans the list in order and returns a view of the value, not a copy; an empty value still counts
 * as found.
 */
#include "host/rules/http_headers.hpp"

#include "host/rules/ascii.hpp"

namespace veloria::host {
std::optional<std::string_view> find_header(const std::vector<HttpHeader>& headers,
                                            std::string_view name) {
    for (const auto& header : headers) {
        if (equal_ignoring_case(header.name, name)) return header.value;
    }
    return std::nullopt;
}

}  // namespace veloria::host
