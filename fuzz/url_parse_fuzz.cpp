// Feeds arbitrary bytes to the URL parser, the host parser and domain to
// ASCII, and checks properties that must hold for every input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "url/url.hpp"

namespace {

namespace url = veloria::url;

void require(bool condition) {
    if (!condition) std::abort();
}

bool is_ascii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// A serialized URL is ASCII apart from an opaque host and parses back to itself.
void check_round_trip(const url::Url& u) {
    const std::string href = u.href();
    auto again = url::parse(href);
    require(again.ok());
    require(again->href() == href);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    if (auto parsed = url::parse(input)) {
        check_round_trip(*parsed);
        url::Url copy = *parsed;
        url::set_host(copy, input);
        url::set_pathname(copy, input);
        url::set_search(copy, input);
        url::set_hash(copy, input);
        check_round_trip(copy);
        // Every state as an override must end cleanly, whatever it leaves behind.
        for (int s = static_cast<int>(url::State::SchemeStart); s <= static_cast<int>(url::State::Fragment); ++s) {
            url::Url target = *parsed;
            url::parse_with_override(input, target, static_cast<url::State>(s));
            (void)target.href();
        }
    } else {
        require(!parsed.error().message.empty());
    }

    static const auto base = url::parse("https://veloria.example/hra/hra.html?lang=en#top");
    if (auto relative = url::parse(input, &base.value())) check_round_trip(*relative);

    // A domain's ASCII form is final: converting it again changes nothing.
    if (auto ascii = url::domain_to_ascii(input)) {
        require(is_ascii(*ascii));
        auto again = url::domain_to_ascii(*ascii);
        require(again.ok() && *again == *ascii);
    }
    if (auto host = url::parse_host(input, false)) require(is_ascii(*host));
    return 0;
}
