/*
 * Builds URL patterns from strings or dictionaries and matches URLs against them, with one
 * compiled matcher per URL part. Creation leads to the overload taking an init dictionary, which
 * processes the parts, fills gaps with "*" and compiles them. Matching turns the input into eight
 * strings and runs them through the matchers; exec collects the groups, while test gives a plain
 * answer. The index constants, field tables and value list share one order and must change
 * together.
 */
#include "url/url_pattern.hpp"

#include <array>

#include "url/url_pattern_internal.hpp"

namespace veloria::url {

using namespace pattern;

struct UrlPattern::Impl {
    // protocol, username, password, hostname, port, pathname, search, hash
    std::array<Component, 8> components;
    bool has_regexp_groups = false;
};

namespace {

// Positions in Impl::components. If they disagreed with fields() or values_of(), a part would be
// tested against another part's pattern.
constexpr std::size_t kProtocol = 0, kUsername = 1, kPassword = 2, kHostname = 3, kPort = 4,
                      kPathname = 5, kSearch = 6, kHash = 7;

// Lets loops reach the named members by index. The pointers refer into init, so they are valid
// while it lives, and writes through them change it.
std::array<std::optional<std::string>*, 8> fields(UrlPatternInit& init) {
    return {&init.protocol, &init.username, &init.password, &init.hostname,
            &init.port,     &init.pathname, &init.search,   &init.hash};
}

std::array<UrlPatternComponentResult*, 8> fields(UrlPatternResult& r) {
    return {&r.protocol, &r.username, &r.password, &r.hostname,
            &r.port,     &r.pathname, &r.search,   &r.hash};
}

// Prefixes the part's name, so the caller can tell which of the eight patterns was rejected.
Result<Component> compile(std::string_view input, const EncodingCallback& encode,
                          const Options& options, const char* component) {
    auto c = Component::compile(input, encode, options);
    if (!c) return make_error(std::string(component) + " pattern: " + c.error().message);
    return c;
}

}  // namespace

UrlPattern::UrlPattern(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// The special members are defined here, where Impl is complete, because unique_ptr needs that to
// destroy it. A moved-from pattern has no Impl, so it must not be queried.
UrlPattern::UrlPattern(UrlPattern&&) noexcept = default;
UrlPattern& UrlPattern::operator=(UrlPattern&&) noexcept = default;
UrlPattern::~UrlPattern() = default;

Result<UrlPattern> UrlPattern::create(std::string_view pattern,
                                      std::optional<std::string_view> base_url,
                                      UrlPatternOptions options) {
    auto init = parse_constructor_string(pattern);
    if (!init) return init.error();
    // With no base, nothing can supply the protocol that "/books/:id" leaves out, so this is an
    // error and not a wildcard.
    if (!base_url && !init->protocol)
        return make_error("a relative constructor string needs a base URL");
    if (base_url) init->base_url = std::string(*base_url);
    return create(init.value(), options);
}

Result<UrlPattern> UrlPattern::create(const UrlPatternInput& input, UrlPatternOptions options) {
    if (input.init) {
        if (input.base_url)
            return make_error("a base URL cannot be given together with an init dictionary");
        return create(*input.init, options);
    }
    if (!input.url) return create(UrlPatternInit{}, options);
    return create(*input.url,
                  input.base_url ? std::optional<std::string_view>(*input.base_url) : std::nullopt,
                  options);
}

// Widens the parts an origin lacks. An empty or absent search or hash becomes "*", and so does a
// pathname that is empty, absent or "/". A pathname such as "/a" is kept.
Result<UrlPattern> UrlPattern::create_origin_pattern(std::string_view pattern) {
    auto init = parse_constructor_string(pattern);
    if (!init) return init.error();
    if (!init->protocol) return make_error("an origin pattern needs a protocol");
    auto is_empty = [](const std::optional<std::string>& v) { return !v || v->empty(); };
    if (is_empty(init->search)) init->search = "*";
    if (is_empty(init->hash)) init->hash = "*";
    if (is_empty(init->pathname) || *init->pathname == "/") init->pathname = "*";
    return create(init.value());
}

Result<UrlPattern> UrlPattern::create(const UrlPatternInit& init, UrlPatternOptions options) {
    auto processed = process_init(init, InitType::Pattern, UrlPatternInit{});
    if (!processed) return processed.error();
    UrlPatternInit& p = processed.value();
    // A part left out matches anything. This must run before protocol and port are dereferenced
    // below.
    for (auto* f : fields(p))
        if (!*f) *f = "*";
    // A parsed URL does not store its scheme's default port, so "https" with port "443" could not
    // match it. The pattern's port becomes "" to meet the empty text that values_of() supplies.
    if (is_special_scheme(*p.protocol)) {
        auto port = default_port(*p.protocol);
        if (port && *p.port == std::to_string(*port)) p.port = "";
    }

    auto impl = std::make_unique<Impl>();
    auto& c = impl->components;
    // Stores a compiled part or passes on its error, so creation stops at the first bad part and
    // the partly filled impl is dropped.
    auto set = [&](std::size_t i, Result<Component> r) -> Result<void> {
        if (!r) return r.error();
        c[i] = std::move(r.value());
        return {};
    };
    auto host_callback = [](std::string_view v) { return canonicalize_hostname(v); };
    auto port_callback = [](std::string_view v) { return canonicalize_port(v); };
    if (auto r = set(kProtocol, compile(*p.protocol, canonicalize_protocol, kDefaultOptions, "protocol")); !r)
        return r.error();
    if (auto r = set(kUsername, compile(*p.username, canonicalize_username, kDefaultOptions, "username")); !r)
        return r.error();
    if (auto r = set(kPassword, compile(*p.password, canonicalize_password, kDefaultOptions, "password")); !r)
        return r.error();
    if (hostname_pattern_is_ipv6(*p.hostname)) {
        if (auto r = set(kHostname, compile(*p.hostname, canonicalize_ipv6_hostname, kHostnameOptions, "hostname")); !r)
            return r.error();
    } else if (auto r = set(kHostname, compile(*p.hostname, host_callback, kHostnameOptions, "hostname")); !r) {
        return r.error();
    }
    if (auto r = set(kPort, compile(*p.port, port_callback, kDefaultOptions, "port")); !r)
        return r.error();
    // The caller's ignore_case applies to pathname, search and hash; the parts compiled above keep
    // fixed options.
    Options rest = kDefaultOptions;
    rest.ignore_case = options.ignore_case;
    // Needs the compiled protocol, which is why that part comes first. If it can match a special
    // scheme, the pathname gets the path options and encoder; otherwise it is handled as opaque
    // text.
    if (c[kProtocol].matches_special_scheme()) {
        Options path = kPathnameOptions;
        path.ignore_case = options.ignore_case;
        if (auto r = set(kPathname, compile(*p.pathname, canonicalize_pathname, path, "pathname")); !r)
            return r.error();
    } else if (auto r = set(kPathname, compile(*p.pathname, canonicalize_opaque_pathname, rest, "pathname")); !r) {
        return r.error();
    }
    if (auto r = set(kSearch, compile(*p.search, canonicalize_search, rest, "search")); !r)
        return r.error();
    if (auto r = set(kHash, compile(*p.hash, canonicalize_hash, rest, "hash")); !r)
        return r.error();
    for (const auto& component : c)
        if (component.has_regexp_groups()) impl->has_regexp_groups = true;
    return UrlPattern(std::move(impl));
}

// The accessors return references into impl_, which end with this pattern or when another is
// assigned to it.
const std::string& UrlPattern::protocol() const { return impl_->components[kProtocol].pattern_string(); }
const std::string& UrlPattern::username() const { return impl_->components[kUsername].pattern_string(); }
const std::string& UrlPattern::password() const { return impl_->components[kPassword].pattern_string(); }
const std::string& UrlPattern::hostname() const { return impl_->components[kHostname].pattern_string(); }
const std::string& UrlPattern::port() const { return impl_->components[kPort].pattern_string(); }
const std::string& UrlPattern::pathname() const { return impl_->components[kPathname].pattern_string(); }
const std::string& UrlPattern::search() const { return impl_->components[kSearch].pattern_string(); }
const std::string& UrlPattern::hash() const { return impl_->components[kHash].pattern_string(); }
bool UrlPattern::has_regexp_groups() const { return impl_->has_regexp_groups; }

namespace {

// Absent and empty parts both become "", so a URL without a query matches like one ending in a
// bare '?'. The port becomes decimal text.
std::array<std::string, 8> values_of(const Url& url) {
    return {url.scheme,
            url.username,
            url.password,
            url.host.value_or(std::string()),
            url.port ? std::to_string(*url.port) : std::string(),
            url.pathname(),
            url.query.value_or(std::string()),
            url.fragment.value_or(std::string())};
}

// The first part that fails to match ends the search and drops the partial result. Groups pair
// with names by position, so match() must yield at least as many groups as there are names.
std::optional<UrlPatternResult> match_values(
    const std::array<Component, 8>& components, const std::array<std::string, 8>& values,
    std::vector<std::variant<std::string, UrlPatternInit>> inputs) {
    UrlPatternResult result;
    result.inputs = std::move(inputs);
    auto out = fields(result);
    for (std::size_t i = 0; i < 8; ++i) {
        auto groups = components[i].match(values[i]);
        if (!groups) return std::nullopt;
        out[i]->input = values[i];
        const auto& names = components[i].group_names();
        for (std::size_t g = 0; g < names.size(); ++g)
            out[i]->groups.emplace_back(names[g], std::move((*groups)[g]));
    }
    return result;
}

}  // namespace

std::optional<UrlPatternResult> UrlPattern::exec(const Url& input) const {
    return match_values(impl_->components, values_of(input), {input.href()});
}

// Treats absent parts as empty text, as values_of() does, so the answer agrees with exec().
bool UrlPattern::test(const Url& input) const {
    // Cheap components first, and the serialised ones only when needed.
    const auto& c = impl_->components;
    if (!c[kProtocol].matches(input.scheme)) return false;
    if (!c[kHostname].matches(input.host ? std::string_view(*input.host) : std::string_view()))
        return false;
    if (!c[kPort].matches(input.port ? std::to_string(*input.port) : std::string())) return false;
    if (!c[kUsername].matches(input.username) || !c[kPassword].matches(input.password))
        return false;
    if (!c[kPathname].matches(input.pathname())) return false;
    return c[kSearch].matches(input.query ? std::string_view(*input.query) : std::string_view()) &&
           c[kHash].matches(input.fragment ? std::string_view(*input.fragment) : std::string_view());
}

// inputs keeps the strings as given, not their parsed form. A base or URL that does not parse
// counts as no match, since this return type cannot carry an error.
std::optional<UrlPatternResult> UrlPattern::exec(std::string_view input,
                                                 std::optional<std::string_view> base_url) const {
    std::vector<std::variant<std::string, UrlPatternInit>> inputs{std::string(input)};
    std::optional<Url> base;
    if (base_url) {
        auto b = parse(*base_url);
        if (!b) return std::nullopt;
        base = std::move(b.value());
        inputs.emplace_back(std::string(*base_url));
    }
    auto url = parse(input, base ? &*base : nullptr);
    if (!url) return std::nullopt;
    return match_values(impl_->components, values_of(url.value()), std::move(inputs));
}

bool UrlPattern::test(std::string_view input, std::optional<std::string_view> base_url) const {
    std::optional<Url> base;
    if (base_url) {
        auto b = parse(*base_url);
        if (!b) return false;
        base = std::move(b.value());
    }
    auto url = parse(input, base ? &*base : nullptr);
    return url && test(url.value());
}

Result<std::optional<UrlPatternResult>> UrlPattern::exec(const UrlPatternInput& input) const {
    if (!input.init) {
        // No input at all is treated as an empty dictionary. The second call has init set, so the
        // recursion ends there, and a lone base_url meets the error below.
        if (!input.url) return exec(UrlPatternInput{std::nullopt, input.base_url, UrlPatternInit{}});
        return exec(*input.url, input.base_url ? std::optional<std::string_view>(*input.base_url)
                                               : std::nullopt);
    }
    if (input.base_url)
        return make_error("a base URL cannot be given together with an init dictionary");
    // In a pattern, a missing part means "*"; here the parts are concrete values, so the defaults
    // are empty strings.
    UrlPatternInit empty;
    for (auto* f : fields(empty)) *f = std::string();
    auto applied = process_init(*input.init, InitType::Url, empty);
    // A dictionary that cannot be processed is no match, not an error; mixing one with a separate
    // base URL is an error.
    if (!applied) return std::optional<UrlPatternResult>();
    std::array<std::string, 8> values;
    auto f = fields(applied.value());
    for (std::size_t i = 0; i < 8; ++i) values[i] = f[i]->value_or(std::string());
    return match_values(impl_->components, values, {*input.init});
}

// Runs the full exec() and keeps whether it matched. An error is passed on and not turned into
// false.
Result<bool> UrlPattern::test(const UrlPatternInput& input) const {
    auto r = exec(input);
    if (!r) return r.error();
    return r->has_value();
}

}  // namespace veloria::url
