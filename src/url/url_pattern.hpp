// URL Pattern after the WHATWG URL Pattern Standard.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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
    std::vector<std::string> inputs;  // as given: a URL string (and base) or a serialized init
    UrlPatternComponentResult protocol, username, password, hostname, port, pathname, search,
        hash;
};

// What `test`/`exec` accept: a URL string with optional base, or an init dict.
struct UrlPatternInput {
    std::optional<std::string> url;      // string form
    std::optional<std::string> base_url;
    std::optional<UrlPatternInit> init;  // dictionary form
};

class UrlPattern {
public:
    // Constructor-string form, with an optional base URL.
    static Result<UrlPattern> create(std::string_view pattern,
                                     std::optional<std::string_view> base_url = std::nullopt,
                                     UrlPatternOptions options = {});
    // Init-dictionary form.
    static Result<UrlPattern> create(const UrlPatternInit& init, UrlPatternOptions options = {});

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
    bool test(std::string_view input, std::optional<std::string_view> base_url = std::nullopt) const;
    bool test(const Url& input) const;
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
