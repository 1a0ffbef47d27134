// The host parser: domains (through domain to ASCII), IPv4 in every number
// form, bracketed IPv6 and opaque hosts, with their serializations.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "url/url.hpp"
#include "url/url_detail.hpp"

namespace veloria::url {
namespace detail {
namespace {

// Turns host text into its serialized form. parse_host chooses the route: brackets lead to the
// IPv6 parser, opaque hosts are checked and percent-encoded, and the rest goes through
// domain_to_ascii. If that ASCII result ends in a number it has to parse as IPv4, and failure
// there rejects the host. Addresses pass through their numeric value, so different spellings of
// one address serialize alike. Splitting on dots keeps empty parts and yields at least one part,
// which the IPv4 parser relies on when it looks at the last.
std::vector<std::string_view> split_on_dots(std::string_view s) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t dot = s.find('.', start);
        if (dot == std::string_view::npos) {
            parts.push_back(s.substr(start));
            return parts;
        }
        parts.push_back(s.substr(start, dot - start));
        start = dot + 1;
    }
}

// Anything above this fails every IPv4 range check, so larger values are
// clamped here instead of overflowing.
constexpr std::uint64_t kIpv4NumberCap = std::uint64_t{1} << 40;

Result<std::uint32_t> parse_ipv4(std::string_view input) {
    auto parts = split_on_dots(input);
    // One trailing dot is allowed, as in "1.2.3.4."; an empty part left anywhere else fails as not
    // a number.
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    if (parts.size() > 4) return make_error("IPv4 address has more than four parts");
    std::array<std::uint64_t, 4> numbers{};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        auto n = parse_ipv4_number(parts[i]);
        if (!n) return make_error("IPv4 address part is not a number");
        numbers[i] = *n;
    }
    const std::size_t count = parts.size();
    // Every part but the last stands for exactly one byte.
    for (std::size_t i = 0; i + 1 < count; ++i)
        if (numbers[i] > 255) return make_error("IPv4 address part exceeds 255");
    const std::uint64_t last = numbers[count - 1];
    // The last part fills all the bytes the others leave. With four parts the limit is 256, with
    // two it is 2^24, and with one it is 2^32, which needs the 64-bit shift.
    if (last >= (std::uint64_t{1} << (8 * (5 - count))))
        return make_error("IPv4 address is out of range");
    std::uint64_t ipv4 = last;
    // For "1.2.3" the last part 3 covers two bytes, and 1 and 2 are shifted by 24 and 16 bits,
    // giving 1.2.0.3.
    for (std::size_t i = 0; i + 1 < count; ++i) ipv4 += numbers[i] << (8 * (3 - i));
    return static_cast<std::uint32_t>(ipv4);
}

std::string serialize_ipv4(std::uint32_t address) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += std::to_string((address >> shift) & 0xFF);
        if (shift != 0) out += '.';
    }
    return out;
}

using Ipv6 = std::array<std::uint16_t, 8>;

// Takes the text between the brackets. Pieces are stored from the left as they are read, and
// `compress` remembers where those after "::" begin so that they can be moved to the right end
// afterwards.
Result<Ipv6> parse_ipv6(std::string_view input) {
    Ipv6 address{};
    int piece_index = 0;
    std::optional<int> compress;
    std::size_t p = 0;
    const std::size_t n = input.size();
    // Past the end this yields a value no byte can have, so the lookahead needs no bounds checks
    // of its own.
    auto at = [&](std::size_t i) -> char32_t { return i < n ? static_cast<unsigned char>(input[i]) : 0xFFFFFFFF; };
    constexpr char32_t kEof = 0xFFFFFFFF;

    if (at(p) == ':') {
        if (at(p + 1) != ':') return make_error("IPv6 address starts with a single colon");
        p += 2;
        // The "::" uses up one piece itself, which stays zero.
        ++piece_index;
        compress = piece_index;
    }
    while (at(p) != kEof) {
        // Checked before anything is stored, as index 8 would lie outside the array.
        if (piece_index == 8) return make_error("IPv6 address has too many pieces");
        // The colon after a piece is consumed with that piece, so a colon seen here is the second
        // one of a "::".
        if (at(p) == ':') {
            if (compress) return make_error("IPv6 address has more than one \"::\"");
            ++p;
            ++piece_index;
            compress = piece_index;
            continue;
        }
        std::uint32_t value = 0;
        int length = 0;
        // Four hex digits at most keep the value within 16 bits; a fifth digit is rejected below
        // as an invalid code point.
        while (length < 4 && is_ascii_hex_digit(at(p))) {
            value = value * 16 + static_cast<std::uint32_t>(hex_value(at(p)));
            ++p;
            ++length;
        }
        if (at(p) == '.') {
            if (length == 0) return make_error("IPv6 address has an empty IPv4 part");
            // The digits were read as hexadecimal, so step back and read them again as decimal.
            p -= static_cast<std::size_t>(length);
            // An IPv4 tail fills two pieces, so it can start at index 6 at the latest.
            if (piece_index > 6) return make_error("IPv6 address has no room for its IPv4 part");
            int numbers_seen = 0;
            while (at(p) != kEof) {
                std::optional<std::uint32_t> ipv4_piece;
                if (numbers_seen > 0) {
                    // Each number after the first needs a dot before it, and text after the fourth
                    // number is an error.
                    if (at(p) == '.' && numbers_seen < 4) {
                        ++p;
                    } else {
                        return make_error("IPv6 address has a malformed IPv4 part");
                    }
                }
                if (!is_ascii_digit(at(p))) return make_error("IPv6 address has a malformed IPv4 part");
                while (is_ascii_digit(at(p))) {
                    std::uint32_t number = at(p) - '0';
                    if (!ipv4_piece) {
                        ipv4_piece = number;
                    } else if (*ipv4_piece == 0) {
                        return make_error("IPv6 address has a leading zero in its IPv4 part");
                    } else {
                        ipv4_piece = *ipv4_piece * 10 + number;
                    }
                    // Testing after each digit also keeps the number from overflowing.
                    if (*ipv4_piece > 255) return make_error("IPv6 address has an IPv4 part above 255");
                    ++p;
                }
                // Two numbers share one piece: 192 then 168 gives 192 * 256 + 168, or 0xC0A8. The
                // index therefore moves on after the second and fourth only.
                address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
            }
            if (numbers_seen != 4) return make_error("IPv6 address has a short IPv4 part");
            // The inner loop has consumed all the input, so an IPv4 tail can only come last.
            break;
        }
        if (at(p) == ':') {
            ++p;
            // "1:" fails here, while "1::" goes on because another colon follows.
            if (at(p) == kEof) return make_error("IPv6 address ends with a single colon");
        } else if (at(p) != kEof) {
            return make_error("IPv6 address has an invalid code point");
        }
        address[piece_index] = static_cast<std::uint16_t>(value);
        ++piece_index;
    }
    if (compress) {
        // Counts the pieces read after "::". They are swapped to the end, last one first, leaving
        // zeros in between. For "1::2" the pieces are 1, 0, 2 with `compress` at 2, so one swap
        // moves the 2 from index 2 to index 7.
        int swaps = piece_index - *compress;
        piece_index = 7;
        while (piece_index != 0 && swaps > 0) {
            std::swap(address[piece_index], address[*compress + swaps - 1]);
            --piece_index;
            --swaps;
        }
    } else if (piece_index != 8) {
        // Without "::" all eight pieces have to be written out.
        return make_error("IPv6 address is too short");
    }
    return address;
}

std::string serialize_ipv6(const Ipv6& address) {
    // The first longest run of two or more zero pieces is compressed.
    int compress = -1;
    // Starting at 1 means that a single zero piece is never compressed.
    int best = 1;
    for (int i = 0; i < 8;) {
        if (address[i] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && address[j] == 0) ++j;
        // The strict comparison keeps the earlier run when two are equally long.
        if (j - i > best) {
            best = j - i;
            compress = i;
        }
        i = j;
    }
    constexpr char kHex[] = "0123456789abcdef";
    std::string out = "[";
    for (int i = 0; i < 8; ++i) {
        if (i == compress) {
            // After an earlier piece one colon is already written, so only a run at the very start
            // needs both.
            out += i == 0 ? "::" : ":";
            // The loop's own increment skips the last piece of the run.
            i += best - 1;
            continue;
        }
        std::uint16_t v = address[i];
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            int digit = (v >> shift) & 0xF;
            // Drops leading zeros but always writes the last digit: 0x00a0 gives "a0" and 0 gives
            // "0".
            if (digit != 0 || started || shift == 0) {
                out += kHex[digit];
                started = true;
            }
        }
        if (i != 7) out += ':';
    }
    out += ']';
    return out;
}

Result<std::string> parse_opaque_host(std::string_view input) {
    for (char c : input) {
        // "%" is not forbidden here, so escapes already in the host are accepted. Empty input
        // passes and gives an empty host.
        if (is_forbidden_host_code_point(static_cast<unsigned char>(c)))
            return make_error("opaque host contains a forbidden code point");
    }
    std::string out;
    append_percent_encoded(out, input, EncodeSet::C0Control);
    return out;
}

}  // namespace

bool is_forbidden_host_code_point(char32_t c) {
    switch (c) {
        case 0x00: case 0x09: case 0x0A: case 0x0D: case ' ': case '#': case '/': case ':':
        case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
            return true;
        default:
            return false;
    }
}

bool is_forbidden_domain_code_point(char32_t c) {
    // Domains also refuse "%" and the remaining ASCII control characters, which opaque hosts may
    // contain.
    return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

std::optional<std::uint64_t> parse_ipv4_number(std::string_view part) {
    if (part.empty()) return std::nullopt;
    unsigned radix = 10;
    if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        // "0x" alone leaves no digits and counts as 0.
        part.remove_prefix(2);
        radix = 16;
    } else if (part.size() >= 2 && part[0] == '0') {
        // A leading zero means octal: "010" is 8, and "08" is not a number. A single "0" stays
        // decimal.
        part.remove_prefix(1);
        radix = 8;
    }
    std::uint64_t value = 0;
    for (char c : part) {
        unsigned digit;
        if (radix == 16 && is_ascii_hex_digit(static_cast<unsigned char>(c))) {
            digit = static_cast<unsigned>(hex_value(static_cast<unsigned char>(c)));
        } else if (c >= '0' && c <= '9' && static_cast<unsigned>(c - '0') < radix) {
            digit = static_cast<unsigned>(c - '0');
        } else {
            return std::nullopt;
        }
        value = value * radix + digit;
        // Clamping at every digit keeps the next multiplication far below 2^64.
        if (value > kIpv4NumberCap) value = kIpv4NumberCap;
    }
    return value;
}

bool ends_in_a_number(std::string_view domain) {
    if (domain.ends_with('.')) {
        domain.remove_suffix(1);
        if (domain.empty()) return false;  // "." alone: one empty part
    }
    std::size_t dot = domain.rfind('.');
    std::string_view last = dot == std::string_view::npos ? domain : domain.substr(dot + 1);
    // All-digit labels count even when they are not valid numbers. "a.09" is thus sent to the IPv4
    // parser and rejected, not kept as a domain.
    if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
    // Catches the hexadecimal form, such as "0x1f".
    return parse_ipv4_number(last).has_value();
}

}  // namespace detail

Result<std::string> parse_host(std::string_view input, bool is_opaque) {
    // Tested before `is_opaque`, so bracketed IPv6 works for both kinds of host.
    if (!input.empty() && input.front() == '[') {
        if (input.back() != ']' || input.size() < 2) return make_error("IPv6 address lacks its closing bracket");
        auto address = detail::parse_ipv6(input.substr(1, input.size() - 2));
        if (!address) return address.error();
        return detail::serialize_ipv6(*address);
    }
    // Comes before the empty check, since an opaque host may be empty and a domain may not.
    if (is_opaque) return detail::parse_opaque_host(input);
    if (input.empty()) return make_error("host is empty");
    const bool needs_decoding = input.find('%') != std::string_view::npos;
    // Decoded bytes need not be valid UTF-8, so they are repaired before the domain conversion.
    auto ascii = needs_decoding ? domain_to_ascii(detail::to_well_formed_utf8(percent_decode(input)), false)
                                : domain_to_ascii(input, false);
    if (!ascii) return ascii.error();
    // Checked on the converted text, so a number hidden by escapes is found too: "%3127.1" decodes
    // to "127.1" and ends up as 127.0.0.1.
    if (detail::ends_in_a_number(*ascii)) {
        auto ipv4 = detail::parse_ipv4(*ascii);
        if (!ipv4) return ipv4.error();
        return detail::serialize_ipv4(*ipv4);
    }
    return ascii;
}

}  // namespace veloria::url
