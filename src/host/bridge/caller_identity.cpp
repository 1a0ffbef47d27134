/*
 * Sorts a caller into local or remote by its origin text. Both classifiers end in one of three
 * results: local for a listed origin, remote with the parsed URL, or remote without one when no
 * origin can be named. A header is matched before any parsing, a source URL only after origin_of
 * has reduced it.
 */
#include "host/bridge/caller_identity.hpp"

#include <algorithm>

namespace veloria::host {
namespace {

bool is_local(std::string_view origin, const std::vector<std::string>& local_origins) {
    return std::find(local_origins.begin(), local_origins.end(), origin) != local_origins.end();
}

}  // namespace

std::string origin_of(const url::Url& url) {
    // A blob URL has no host of its own, so the fallback below would turn it into "null".
    if (url.is_special() || url.scheme == "blob") return url.origin();
    // The host's schemes are non-special on some engines; the engine still
    // gives their pages the tuple origin scheme://host.
    if (!url.host || url.host->empty()) return "null";
    std::string out = url.scheme + "://" + *url.host;
    if (url.port) out += ":" + std::to_string(*url.port);
    return out;
}

definition::CallerOrigin classify_origin_header(std::optional<std::string_view> origin,
                                                const std::vector<std::string>& local_origins) {
    if (!origin || origin->empty() || *origin == "null") {
        return definition::CallerOrigin::remote(std::nullopt);
    }
    if (is_local(*origin, local_origins)) return definition::CallerOrigin::local();
    auto parsed = url::parse(*origin);
    if (!parsed || origin_of(*parsed) == "null") return definition::CallerOrigin::remote(std::nullopt);
    return definition::CallerOrigin::remote(std::move(*parsed));
}

definition::CallerOrigin classify_source_url(const std::optional<std::string>& source_url,
                                             const std::vector<std::string>& local_origins) {
    if (!source_url) return definition::CallerOrigin::remote(std::nullopt);
    auto parsed = url::parse(*source_url);
    if (!parsed) return definition::CallerOrigin::remote(std::nullopt);
    const std::string origin = origin_of(*parsed);
    if (is_local(origin, local_origins)) return definition::CallerOrigin::local();
    if (origin == "null") return definition::CallerOrigin::remote(std::nullopt);
    return definition::CallerOrigin::remote(std::move(*parsed));
}

}  // namespace veloria::host
