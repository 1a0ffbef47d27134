// URL Pattern: construction from a constructor string (plain and as an origin
// pattern), then matching a URL against it. Input: the pattern on the first
// line, the URL on the second, an optional base URL on the third.
#include <optional>
#include <string>

#include "fuzz_input.hpp"
#include "url/url.hpp"
#include "url/url_pattern.hpp"

namespace {

namespace url = veloria::url;
using veloria::fuzz::require;

void match(const url::UrlPattern& pattern, std::string_view input,
           std::optional<std::string_view> base) {
    const bool matched = pattern.test(input, base);
    const auto found = pattern.exec(input, base);
    // test and exec agree, whichever form the input takes.
    require(matched == found.has_value());
    if (auto parsed = base ? std::nullopt : std::optional(url::parse(input)); parsed && *parsed) {
        require(pattern.test(parsed->value()) == matched);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    veloria::fuzz::FuzzInput in(data, size);
    const std::string_view text = in.line();
    const std::string_view input = in.line();
    const std::string_view base_line = in.line();
    const std::optional<std::string_view> base =
        base_line.empty() ? std::nullopt : std::optional(base_line);

    if (auto pattern = url::UrlPattern::create(text, base)) {
        match(*pattern, input, std::nullopt);
        match(*pattern, input, base);
    } else {
        require(!pattern.error().message.empty());
    }
    if (auto origin = url::UrlPattern::create_origin_pattern(text)) match(*origin, input, std::nullopt);
    return 0;
}
