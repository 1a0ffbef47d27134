// Which document called the bridge, from what the engine reports (never from
// anything the page wrote into the call).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "definition/permission_set.hpp"
#include "url/url.hpp"

namespace veloria::host {

// The origin of `url` as "scheme://host[:port]", also for the host's own
// non-special schemes; "null" when the URL has an opaque origin.
std::string origin_of(const url::Url& url);

// From an HTTP request's Origin header. Absent or "null": an unidentified
// remote caller. `local_origins` are the origins whose pages are local.
definition::CallerOrigin classify_origin_header(std::optional<std::string_view> origin,
                                                const std::vector<std::string>& local_origins);

// From the URL (or origin) the engine reports for a channel message.
definition::CallerOrigin classify_source_url(const std::optional<std::string>& source_url,
                                             const std::vector<std::string>& local_origins);

}  // namespace veloria::host
