/*
 * In a developer build, reads a start page from the environment and derives from it a pattern for
 * that page's origin. An unset variable is a success without a value, while unusable text is an
 * error, so callers must check both levels. Without VELORIA_DEVELOPER_BUILD none of this is
 * compiled.
 */
#include "definition/developer_start.hpp"

#ifdef VELORIA_DEVELOPER_BUILD

#include <cctype>
#include <cstdlib>

namespace veloria::definition {
namespace {

// Pattern syntax gives meaning to ':', '*', '(', '{', '[' and more; a host
// or port taken from a URL is matched as plain text.
std::string escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c))) out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

Result<std::optional<url::Url>> developer_start_page(const char* value) {
    if (value == nullptr || *value == '\0') return std::optional<url::Url>{};
    // Both errors start with the variable and its value.
    const std::string prefix = std::string(kDeveloperUrlVariable) + "=\"" + value + "\": ";
    auto page = url::parse(value);
    if (!page) return make_error(prefix + "not a URL: " + page.error().message);
    if (page->scheme != "http" && page->scheme != "https")
        return make_error(prefix + "give an http:// or https:// URL, e.g. http://localhost:5173/");
    return std::optional<url::Url>(std::move(*page));
}

Result<std::optional<url::Url>> developer_start_page_from_environment() {
    return developer_start_page(std::getenv(kDeveloperUrlVariable));
}

Result<url::UrlPattern> developer_origin_pattern(const url::Url& page) {
    url::UrlPatternInit init;
    init.protocol = page.scheme;
    init.username = "*";
    init.password = "*";
    init.hostname = escaped(page.hostname());
    init.port = escaped(page.port_string());  // empty: the scheme's default port only
    init.pathname = "*";
    init.search = "*";
    init.hash = "*";
    return url::UrlPattern::create(init);
}

}  // namespace veloria::definition

#endif  // VELORIA_DEVELOPER_BUILD
