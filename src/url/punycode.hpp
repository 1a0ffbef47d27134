// Punycode (RFC 3492) for IDNA labels.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace veloria::url::detail {

// Encodes code points into the ASCII form without the "xn--" prefix;
// nullopt on overflow.
std::optional<std::string> punycode_encode(std::u32string_view input);

// Decodes the part after "xn--"; nullopt for malformed input or overflow.
std::optional<std::u32string> punycode_decode(std::string_view input);

}  // namespace veloria::url::detail
