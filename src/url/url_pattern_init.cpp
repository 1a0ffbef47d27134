// Component canonicalisation through the URL parser, and "process a
// URLPatternInit".
#include "url/url_pattern_internal.hpp"

namespace veloria::url::pattern {

namespace {

// The round trip through code points replaces ill-formed UTF-8 with U+FFFD, so the URL parser and
// the encoder receive valid text.
std::string well_formed(std::string_view v) { return to_utf8(to_code_points(v)); }

// A scratch record for the parser to write one component into. The canonicalisers read back only
// that component, so the scheme and host here matter just for how the parser treats the value.
Url dummy_url() {
    Url url;
    url.scheme = "https";
    url.host = "dummy.invalid";
    return url;
}

Error invalid(std::string_view what, std::string_view value) {
    return make_error("invalid " + std::string(what) + " '" + std::string(value) + "' in pattern");
}

}  // namespace

// Runs the value through a full URL parse and keeps the scheme, so "HTTPS" gives "https" and a
// malformed scheme is an error.
Result<std::string> canonicalize_protocol(std::string_view value) {
    // An empty value has to return early: "://dummy.invalid/" has no scheme and would fail to
    // parse.
    if (value.empty()) return std::string();
    auto parsed = parse(well_formed(value) + "://dummy.invalid/");
    if (!parsed) return invalid("protocol", value);
    return parsed->scheme;
}

Result<std::string> canonicalize_username(std::string_view value) {
    if (value.empty()) return std::string();
    return percent_encode(well_formed(value), EncodeSet::Userinfo);
}

Result<std::string> canonicalize_password(std::string_view value) {
    if (value.empty()) return std::string();
    return percent_encode(well_formed(value), EncodeSet::Userinfo);
}

// The parser treats hosts of special and other schemes differently, so a given protocol replaces
// the dummy "https".
Result<std::string> canonicalize_hostname(std::string_view value,
                                          std::optional<std::string_view> protocol) {
    if (value.empty()) return std::string();
    Url url = dummy_url();
    if (protocol) url.scheme = std::string(*protocol);
    if (!parse_with_override(well_formed(value), url, State::Hostname))
        return invalid("hostname", value);
    return url.host.value_or(std::string());
}

// Checks characters only, not the structure of the address, and lowercases hex digits: "[FE80::1]"
// becomes "[fe80::1]". One character outside hex digits, brackets and ':' rejects the whole value.
Result<std::string> canonicalize_ipv6_hostname(std::string_view value) {
    std::string result;
    for (char c : value) {
        bool hex = (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
        if (!hex && c != '[' && c != ']' && c != ':') return invalid("IPv6 hostname", value);
        result.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
    }
    return result;
}

Result<std::string> canonicalize_port(std::string_view value,
                                      std::optional<std::string_view> protocol) {
    if (value.empty()) return std::string();
    // Without a protocol no port is a default one to drop.
    Url url = dummy_url();
    url.scheme = protocol ? std::string(*protocol) : std::string("dummy");
    if (!parse_with_override(well_formed(value), url, State::Port)) return invalid("port", value);
    // The parser leaves the port unset when it is the scheme's default: "443" with "https" gives
    // an empty string, while "8080" is kept.
    return url.port ? std::to_string(*url.port) : std::string();
}

Result<std::string> canonicalize_pathname(std::string_view value) {
    if (value.empty()) return std::string();
    // A relative pathname gets a throwaway leading segment so the parser
    // treats it as a path, and loses it again afterwards.
    bool leading_slash = value[0] == '/';
    std::string modified = leading_slash ? std::string(value) : "/-" + std::string(value);
    Url url = dummy_url();
    if (!parse_with_override(well_formed(modified), url, State::PathStart))
        return invalid("pathname", value);
    std::string result = url.pathname();
    // Removes the two characters of "/-". The length check covers a path the parser shortened:
    // "a/.." goes in as "/-a/..", comes back as "/" and yields an empty string instead of an
    // out-of-range substr().
    if (!leading_slash) result = result.size() >= 2 ? result.substr(2) : std::string();
    return result;
}

Result<std::string> canonicalize_opaque_pathname(std::string_view value) {
    if (value.empty()) return std::string();
    Url url = dummy_url();
    // Marks the path as one opaque string, so it is not split into segments and needs no leading
    // slash, unlike in canonicalize_pathname().
    url.has_opaque_path = true;
    url.opaque_path.clear();
    if (!parse_with_override(well_formed(value), url, State::OpaquePath))
        return invalid("pathname", value);
    return url.pathname();
}

Result<std::string> canonicalize_search(std::string_view value) {
    if (value.empty()) return std::string();
    Url url = dummy_url();
    // The query has to be present and empty beforehand, as parsing starts directly in the Query
    // state and adds to it. The fragment below is set up the same way.
    url.query = std::string();
    if (!parse_with_override(well_formed(value), url, State::Query)) return invalid("search", value);
    return url.query.value_or(std::string());
}

Result<std::string> canonicalize_hash(std::string_view value) {
    if (value.empty()) return std::string();
    Url url = dummy_url();
    url.fragment = std::string();
    if (!parse_with_override(well_formed(value), url, State::Fragment)) return invalid("hash", value);
    return url.fragment.value_or(std::string());
}

namespace {

// Text from a base URL is literal. In a pattern it has to be escaped, or a '*' or '(' in the base
// path would act as pattern syntax.
std::string base_string(std::string_view input, InitType type) {
    return type == InitType::Pattern ? escape_pattern_string(input) : std::string(input);
}

// In a pattern "\/" and "{/" also begin with a literal slash, so they count as absolute. In a URL
// '\' and '{' have no such role and only a leading '/' counts.
bool is_absolute_pathname(std::string_view input, InitType type) {
    if (input.empty()) return false;
    if (input[0] == '/') return true;
    if (type == InitType::Url) return false;
    if (input.size() < 2) return false;
    return (input[0] == '\\' || input[0] == '{') && input[1] == '/';
}

}  // namespace

// Fills in components from the base URL first, then overwrites them with those given in `init`.
// Patterns are stored without canonicalisation, URL values go through the canonicalisers, and the
// first failure is returned as the error.
Result<UrlPatternInit> process_init(const UrlPatternInit& init, InitType type,
                                    const UrlPatternInit& defaults) {
    UrlPatternInit result = defaults;
    // The base is resolved into the components below, so the result carries none of its own.
    result.base_url.reset();
    const bool pattern = type == InitType::Pattern;

    std::optional<Url> base;
    if (init.base_url) {
        auto parsed = parse(*init.base_url);
        if (!parsed) return make_error("invalid base URL '" + *init.base_url + "'");
        base = std::move(parsed.value());
        const Url& b = *base;
        if (!init.protocol) result.protocol = base_string(b.scheme, type);
        // Credentials in the base URL are left out for patterns, so they do not restrict what the
        // pattern matches.
        if (!pattern && !init.protocol && !init.hostname && !init.port && !init.username)
            result.username = base_string(b.username, type);
        if (!pattern && !init.protocol && !init.hostname && !init.port && !init.username &&
            !init.password)
            result.password = base_string(b.password, type);
        if (!init.protocol && !init.hostname)
            result.hostname = base_string(b.host.value_or(std::string()), type);
        // A base without an explicit port gives an empty string, not an absent port.
        if (!init.protocol && !init.hostname && !init.port)
            result.port = b.port ? std::to_string(*b.port) : std::string();
        if (!init.protocol && !init.hostname && !init.port && !init.pathname)
            result.pathname = base_string(b.pathname(), type);
        if (!init.protocol && !init.hostname && !init.port && !init.pathname && !init.search)
            result.search = base_string(b.query.value_or(std::string()), type);
        if (!init.protocol && !init.hostname && !init.port && !init.pathname && !init.search &&
            !init.hash)
            result.hash = base_string(b.fragment.value_or(std::string()), type);
    }

    if (init.protocol) {
        std::string_view v = *init.protocol;
        // Accepts the "https:" spelling as well as "https". At most one ':' is removed.
        if (!v.empty() && v.back() == ':') v.remove_suffix(1);
        if (pattern) {
            result.protocol = std::string(v);
        } else {
            auto c = canonicalize_protocol(v);
            if (!c) return c.error();
            result.protocol = std::move(c.value());
        }
    }
    if (init.username) {
        if (pattern) {
            result.username = *init.username;
        } else {
            auto c = canonicalize_username(*init.username);
            if (!c) return c.error();
            result.username = std::move(c.value());
        }
    }
    if (init.password) {
        if (pattern) {
            result.password = *init.password;
        } else {
            auto c = canonicalize_password(*init.password);
            if (!c) return c.error();
            result.password = std::move(c.value());
        }
    }
    if (init.hostname) {
        if (pattern) {
            result.hostname = *init.hostname;
        } else {
            auto c = canonicalize_hostname(*init.hostname);
            if (!c) return c.error();
            result.hostname = std::move(c.value());
        }
    }
    // Read only after the protocol has been settled from `init`, the base or the defaults, because
    // the port and pathname steps below depend on its final value.
    const std::string protocol = result.protocol.value_or(std::string());
    if (init.port) {
        if (pattern) {
            result.port = *init.port;
        } else {
            auto c = canonicalize_port(*init.port, protocol);
            if (!c) return c.error();
            result.port = std::move(c.value());
        }
    }
    if (init.pathname) {
        std::string pathname = *init.pathname;
        // A relative pathname is resolved against the base path. An opaque base path has no
        // directory to resolve against, so the pathname is then used as given.
        if (base && !base->has_opaque_path && !is_absolute_pathname(pathname, type)) {
            std::string base_path = base_string(base->pathname(), type);
            auto slash = base_path.rfind('/');
            // Keeps the base path through its last slash: base "/a/b" and pathname "c" give
            // "/a/c". For patterns the base part is already escaped, while the given pathname
            // keeps its pattern syntax.
            if (slash != std::string::npos) pathname = base_path.substr(0, slash + 1) + pathname;
        }
        if (pattern) {
            result.pathname = std::move(pathname);
        } else {
            // Special schemes have paths made of segments, and an unknown (empty) protocol is
            // treated the same way. Any other scheme takes the opaque route.
            auto c = protocol.empty() || is_special_scheme(protocol)
                         ? canonicalize_pathname(pathname)
                         : canonicalize_opaque_pathname(pathname);
            if (!c) return c.error();
            result.pathname = std::move(c.value());
        }
    }
    if (init.search) {
        std::string_view v = *init.search;
        if (!v.empty() && v.front() == '?') v.remove_prefix(1);
        if (pattern) {
            result.search = std::string(v);
        } else {
            auto c = canonicalize_search(v);
            if (!c) return c.error();
            result.search = std::move(c.value());
        }
    }
    if (init.hash) {
        std::string_view v = *init.hash;
        if (!v.empty() && v.front() == '#') v.remove_prefix(1);
        if (pattern) {
            result.hash = std::string(v);
        } else {
            auto c = canonicalize_hash(v);
            if (!c) return c.error();
            result.hash = std::move(c.value());
        }
    }
    return result;
}

// Looks only at the opening characters: "[", "{[" and "\[" count as IPv6. Input shorter than two
// code points does not, so a lone "[" gives false and cps[1] is always in range.
bool hostname_pattern_is_ipv6(std::string_view input) {
    auto cps = to_code_points(input);
    if (cps.size() < 2) return false;
    if (cps[0] == '[') return true;
    if ((cps[0] == '{' || cps[0] == '\\') && cps[1] == '[') return true;
    return false;
}

}  // namespace veloria::url::pattern
