// URL Pattern after the WHATWG URL Pattern Standard.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "support/result.hpp"
#include "url/url.hpp"

namespace veloria::url {

// The URLPatternInit dictionary; an absent member is std::nullopt.
struct UrlPatternInit {
    std::optional<std::string> protocol, username, password, hostname, port, pathname, search,
        hash, base_url;
};

struct UrlPatternOptions {
    bool ignore_case = false;
};

struct UrlPatternComponentResult {
    std::string input;
    // Group name -> value; an unmatched optional group has no value.
    std::vector<std::pair<std::string, std::optional<std::string>>> groups;
};

struct UrlPatternResult {
    // The inputs as given: a URL string (and its base), or the init dictionary.
    std::vector<std::variant<std::string, UrlPatternInit>> inputs;
    UrlPatternComponentResult protocol, username, password, hostname, port, pathname, search,
        hash;
};

// What `test`/`exec` accept: a URL string with optional base, or an init dict;
// with neither, an empty init dict (the script default).
struct UrlPatternInput {
    std::optional<std::string> url;      // string form
    std::optional<std::string> base_url;
    std::optional<UrlPatternInit> init;  // dictionary form
};

// Custom regexp groups run on our own automaton, in time linear in the
// input. What it cannot run the JavaScript way (lookbehind, backreferences,
// Unicode property escapes, class strings, inline modifiers, a repeated group
// that can match empty, a repetition count over 100,000, an automaton of more
// than 20,000 states) fails at construction.
class UrlPattern {
public:
    // Constructor-string form, with an optional base URL.
    static Result<UrlPattern> create(std::string_view pattern,
                                     std::optional<std::string_view> base_url = std::nullopt,
                                     UrlPatternOptions options = {});
    // Init-dictionary form.
    static Result<UrlPattern> create(const UrlPatternInit& init, UrlPatternOptions options = {});
    // Either form, as the script constructor takes it: a string with an
    // optional base URL, or an init dictionary (which admits no base URL).
    static Result<UrlPattern> create(const UrlPatternInput& input, UrlPatternOptions options = {});
    // Constructor-string form for the permission table's remote origins: a
    // search or hash that is missing or empty becomes "*", and so does a
    // pathname that is missing, empty or exactly "/", so that an origin
    // pattern admits every page of its origin.
    static Result<UrlPattern> create_origin_pattern(std::string_view pattern);

    UrlPattern(UrlPattern&&) noexcept;
    UrlPattern& operator=(UrlPattern&&) noexcept;
    ~UrlPattern();

    // Component pattern strings (the getters of the standard).
    const std::string& protocol() const;
    const std::string& username() const;
    const std::string& password() const;
    const std::string& hostname() const;
    const std::string& port() const;
    const std::string& pathname() const;
    const std::string& search() const;
    const std::string& hash() const;
    bool has_regexp_groups() const;

    // test/exec on a URL string (with optional base) or an already parsed URL.
    // An input that cannot be parsed gives false / nullopt, as in the standard.
    // Canonical component values are ASCII; a component value with non-ASCII
    // bytes (only possible in a hand-built Url) never matches.
    bool test(std::string_view input, std::optional<std::string_view> base_url = std::nullopt) const;
    bool test(const Url& input) const;
    std::optional<UrlPatternResult> exec(const Url& input) const;
    Result<bool> test(const UrlPatternInput& input) const;  // error where the standard throws
    std::optional<UrlPatternResult> exec(std::string_view input,
                                         std::optional<std::string_view> base_url = std::nullopt) const;
    Result<std::optional<UrlPatternResult>> exec(const UrlPatternInput& input) const;

private:
    struct Impl;
    explicit UrlPattern(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace veloria::url
