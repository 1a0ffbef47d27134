// URL parsing after the WHATWG URL Standard.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.hpp"

namespace veloria::url {

// The URL record. `host` holds the serialized host (domain, "[v6]" form,
// dotted IPv4, opaque host or empty host); absent means null.
struct Url {
    std::string scheme;
    std::string username;
    std::string password;
    std::optional<std::string> host;
    std::optional<std::uint16_t> port;
    std::vector<std::string> path;     // path segments when !has_opaque_path
    std::string opaque_path;           // the opaque path when has_opaque_path
    bool has_opaque_path = false;
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    bool is_special() const;
    bool includes_credentials() const { return !username.empty() || !password.empty(); }

    // Serializations and the API getters of the standard.
    std::string href(bool exclude_fragment = false) const;
    std::string origin() const;        // "null" for opaque origins
    std::string protocol() const;      // scheme + ":"
    std::string host_port() const;     // the `host` getter
    std::string hostname() const;
    std::string port_string() const;
    std::string pathname() const;
    std::string search() const;        // "" or "?" + query
    std::string hash() const;          // "" or "#" + fragment
};

// Parser states; only the ones usable as a state override matter to callers.
enum class State {
    None,
    SchemeStart, Scheme, NoScheme, SpecialRelativeOrAuthority, PathOrAuthority, Relative,
    RelativeSlash, SpecialAuthoritySlashes, SpecialAuthorityIgnoreSlashes, Authority, Host,
    Hostname, Port, File, FileSlash, FileHost, PathStart, Path, OpaquePath, Query, Fragment,
};

// The basic URL parser without a state override.
Result<Url> parse(std::string_view input, const Url* base = nullptr);
Result<Url> parse(std::string_view input, std::string_view base);

// The basic URL parser with a state override, applied to an existing record.
// Returns false where the standard returns failure (the record may then be
// partly changed, as in the standard).
bool parse_with_override(std::string_view input, Url& url, State state_override);

// API setters (the standard's href-independent ones). Each returns false when
// the standard would leave the URL unchanged because the value is invalid, or
// when it fails part-way (a host setter value with a bad port still sets the
// host, as in the standard).
bool set_protocol(Url& url, std::string_view value);
bool set_username(Url& url, std::string_view value);
bool set_password(Url& url, std::string_view value);
bool set_host(Url& url, std::string_view value);
bool set_hostname(Url& url, std::string_view value);
bool set_port(Url& url, std::string_view value);
bool set_pathname(Url& url, std::string_view value);
bool set_search(Url& url, std::string_view value);
bool set_hash(Url& url, std::string_view value);

// Special scheme helpers.
bool is_special_scheme(std::string_view scheme);
std::optional<std::uint16_t> default_port(std::string_view scheme);

// Percent-encode sets of the standard.
enum class EncodeSet { C0Control, Fragment, Query, SpecialQuery, Path, Userinfo, Component,
                       FormUrlencoded };
std::string percent_encode(std::string_view input, EncodeSet set, bool space_as_plus = false);
std::string percent_decode(std::string_view input);

// Host parsing ("host parser" of the standard); result is the serialized host.
Result<std::string> parse_host(std::string_view input, bool is_opaque);

// domain to ASCII. Fails where UTS #46 mapping would be needed but is not
// implemented, rather than produce a different host.
Result<std::string> domain_to_ascii(std::string_view domain, bool be_strict = false);

}  // namespace veloria::url
