// Helpers shared by the URL library's translation units; not part of the API.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "url/url.hpp"

namespace veloria::url::detail {

inline bool is_ascii_alpha(char32_t c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
inline bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
inline bool is_ascii_hex_digit(char32_t c) {
    return is_ascii_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}
inline bool is_ascii_alphanumeric(char32_t c) { return is_ascii_alpha(c) || is_ascii_digit(c); }
inline char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c; }
inline int hex_value(char32_t c) {
    return is_ascii_digit(c) ? static_cast<int>(c - '0') : static_cast<int>((c | 0x20) - 'a' + 10);
}

// True when the byte must be percent-encoded in the set; every non-ASCII byte is.
bool in_encode_set(unsigned char byte, EncodeSet set);

// Appends `bytes` (UTF-8) percent-encoded with `set`.
void append_percent_encoded(std::string& out, std::string_view bytes, EncodeSet set);
void append_percent_encoded_byte(std::string& out, unsigned char byte, EncodeSet set);

// Replaces every ill-formed UTF-8 sequence with U+FFFD, as decoding would.
std::string to_well_formed_utf8(std::string_view bytes);
bool is_well_formed_utf8(std::string_view bytes);

std::u32string utf8_to_code_points(std::string_view well_formed);
void append_utf8(std::string& out, char32_t code_point);

// Forbidden host/domain code points of the host parser.
bool is_forbidden_host_code_point(char32_t c);
bool is_forbidden_domain_code_point(char32_t c);

// IPv4 pieces used by the host parser and the "ends in a number" check.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view part);
bool ends_in_a_number(std::string_view ascii_domain);

// How a run of the basic URL parser ended. `Ignored` is the standard's plain
// "return" from inside a state override that leaves the record as it was.
enum class Outcome { Done, Ignored, Failure };

// Runs the state machine on `input` into `url`; `error` (may be null) gets
// the reason of a failure.
Outcome run_parser(std::string_view input, const Url* base, Url& url, State state_override,
                   std::string* error);

}  // namespace veloria::url::detail
