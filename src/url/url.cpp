// The URL record's serializations, parsing entry points and the API setters.
#include "url/url.hpp"

#include <string>

#include "url/url_detail.hpp"

namespace veloria::url {
namespace {

using detail::Outcome;
using detail::run_parser;

// Writes a URL record out as text, parses text into records, and edits records in place. Both
// parse overloads and most setters hand their text to run_parser; a setter also passes the state
// that says which part the text belongs to. Username and password skip the parser and are stored
// already percent-encoded, so href can join the fields without escaping. The credential and port
// setters first refuse records with no host, an empty host or the "file" scheme.
bool cannot_have_credentials_or_port(const Url& url) {
    return !url.host || url.host->empty() || url.scheme == "file";
}

// Setters run on the record itself: where the standard fails half-way (a
// host with a bad port) the part already set stays set.
bool set_with_override(Url& url, std::string_view value, State state) {
    // Only Done counts as success, so a run that ends as Ignored makes the setter return false,
    // while parse_with_override returns true for it.
    return run_parser(value, nullptr, url, state, nullptr) == Outcome::Done;
}

}  // namespace

bool is_special_scheme(std::string_view scheme) {
    // The comparison is exact, so the scheme must already be in lower case: "HTTP" is not special
    // here.
    return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
           scheme == "file";
}

// "file" is special but has no default port, so it yields nullopt just like an unknown scheme.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return std::nullopt;
}

bool Url::is_special() const { return is_special_scheme(scheme); }

std::string Url::href(bool exclude_fragment) const {
    std::string out = scheme;
    out += ':';
    if (host) {
        out += "//";
        // A password without a username keeps its colon, giving ":secret@".
        if (includes_credentials()) {
            out += username;
            if (!password.empty()) {
                out += ':';
                out += password;
            }
            out += '@';
        }
        out += *host;
        if (port) {
            out += ':';
            out += std::to_string(*port);
        }
    }
    // Keeps a path starting with "//" from being read back as an authority.
    if (!host && !has_opaque_path && path.size() > 1 && path[0].empty()) out += "/.";
    out += pathname();
    // Presence decides here, not content: an empty query still writes "?", although search()
    // returns "" for it.
    if (query) {
        out += '?';
        out += *query;
    }
    if (!exclude_fragment && fragment) {
        out += '#';
        out += *fragment;
    }
    return out;
}

std::string Url::origin() const {
    if (scheme == "blob") {
        // The opaque path of a blob URL is itself parsed as a URL. Only http and https inner
        // schemes are followed, so the recursion goes one level deep.
        auto inner = parse(pathname());
        if (inner && (inner->scheme == "http" || inner->scheme == "https")) return inner->origin();
        return "null";
    }
    if (scheme == "ftp" || scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss") {
        std::string out = scheme + "://" + host.value_or("");
        // The port is written whenever the record holds one; it is not compared with default_port
        // here.
        if (port) out += ":" + std::to_string(*port);
        return out;
    }
    return "null";
}

std::string Url::protocol() const { return scheme + ":"; }

std::string Url::host_port() const {
    if (!host) return "";
    if (!port) return *host;
    return *host + ":" + std::to_string(*port);
}

std::string Url::hostname() const { return host.value_or(""); }

std::string Url::port_string() const { return port ? std::to_string(*port) : ""; }

std::string Url::pathname() const {
    // An opaque path is returned as it stands. Otherwise each segment gets a leading slash, so "a"
    // and "" give "/a/" and an empty list gives "".
    if (has_opaque_path) return opaque_path;
    std::string out;
    for (const auto& segment : path) {
        out += '/';
        out += segment;
    }
    return out;
}

std::string Url::search() const { return query && !query->empty() ? "?" + *query : ""; }

std::string Url::hash() const { return fragment && !fragment->empty() ? "#" + *fragment : ""; }

Result<Url> parse(std::string_view input, const Url* base) {
    Url url;
    std::string error;
    if (run_parser(input, base, url, State::None, &error) == Outcome::Failure)
        return make_error("invalid URL: " + error);
    return url;
}

Result<Url> parse(std::string_view input, std::string_view base) {
    Url base_url;
    std::string error;
    // The base must parse on its own, without a base of its own, before the input is looked at.
    if (run_parser(base, nullptr, base_url, State::None, &error) == Outcome::Failure)
        return make_error("invalid base URL: " + error);
    return parse(input, &base_url);
}

bool parse_with_override(std::string_view input, Url& url, State state_override) {
    // None means a parse without an override, which does not fit editing an existing record.
    if (state_override == State::None) return false;
    return run_parser(input, nullptr, url, state_override, nullptr) != Outcome::Failure;
}

bool set_protocol(Url& url, std::string_view value) {
    std::string input(value);
    // The scheme state ends at a colon, so "https" is passed on as "https:".
    input += ':';
    return set_with_override(url, input, State::SchemeStart);
}

bool set_username(Url& url, std::string_view value) {
    if (cannot_have_credentials_or_port(url)) return false;
    // Ill-formed bytes become U+FFFD before encoding. A ":" or "@" in the value is escaped, so it
    // cannot shift the credential boundaries in href.
    url.username = percent_encode(detail::to_well_formed_utf8(value), EncodeSet::Userinfo);
    return true;
}

bool set_password(Url& url, std::string_view value) {
    if (cannot_have_credentials_or_port(url)) return false;
    url.password = percent_encode(detail::to_well_formed_utf8(value), EncodeSet::Userinfo);
    return true;
}

bool set_host(Url& url, std::string_view value) {
    if (url.has_opaque_path) return false;
    return set_with_override(url, value, State::Host);
}

bool set_hostname(Url& url, std::string_view value) {
    if (url.has_opaque_path) return false;
    return set_with_override(url, value, State::Hostname);
}

bool set_port(Url& url, std::string_view value) {
    if (cannot_have_credentials_or_port(url)) return false;
    // An empty value removes the port without running the parser.
    if (value.empty()) {
        url.port.reset();
        return true;
    }
    return set_with_override(url, value, State::Port);
}

bool set_pathname(Url& url, std::string_view value) {
    if (url.has_opaque_path) return false;
    // The old segments go first so that the parser does not append to them; they are lost even if
    // the run then returns false.
    url.path.clear();
    return set_with_override(url, value, State::PathStart);
}

bool set_search(Url& url, std::string_view value) {
    if (value.empty()) {
        url.query.reset();
        return true;
    }
    if (value.front() == '?') value.remove_prefix(1);
    // Makes the query present and empty before the run, dropping the old text.
    url.query = "";
    return set_with_override(url, value, State::Query);
}

bool set_hash(Url& url, std::string_view value) {
    if (value.empty()) {
        url.fragment.reset();
        return true;
    }
    if (value.front() == '#') value.remove_prefix(1);
    // As in set_search, the old text is replaced before the parser runs; an empty value above
    // removes the fragment altogether.
    url.fragment = "";
    return set_with_override(url, value, State::Fragment);
}

}  // namespace veloria::url
