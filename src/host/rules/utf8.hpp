// Reading UTF-8 one code point at a time, strictly: no overlong forms,
// surrogates or values past U+10FFFF.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace veloria::host {

struct CodePoint {
    char32_t value = 0;
    std::size_t length = 0;  // bytes it took
};

// The sequence starting at `text[at]` (ASCII included), if it is well formed.
std::optional<CodePoint> decode_utf8(std::string_view text, std::size_t at);

// `text` with every byte that starts no well-formed sequence replaced by
// U+FFFD, so nothing ill-formed passes through.
std::string well_formed_utf8(std::string_view text);

}  // namespace veloria::host
