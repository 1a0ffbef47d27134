// The percent-encode sets, percent-encoding and -decoding, and the UTF-8
// plumbing they need.
#include <array>

#include "url/url.hpp"
#include "url/url_detail.hpp"

namespace veloria::url {
namespace detail {
namespace {

using AsciiSet = std::array<bool, 128>;

// Builds one lookup table at compile time. From the query set on, each step adds to the characters
// before it and returns when the requested set is complete, so the order of the steps decides what
// each set contains.
constexpr AsciiSet make_set(EncodeSet set) {
    AsciiSet s{};
    for (int c = 0; c < 0x20; ++c) s[c] = true;
    s[0x7F] = true;
    auto add = [&s](std::string_view chars) {
        for (char c : chars) s[static_cast<unsigned char>(c)] = true;
    };
    if (set == EncodeSet::C0Control) return s;
    // Handled apart because it is no subset of the query set: it has the backquote but lacks '#'.
    if (set == EncodeSet::Fragment) {
        add(" \"<>`");
        return s;
    }
    add(" \"#<>");  // the query set
    if (set == EncodeSet::Query) return s;
    if (set == EncodeSet::SpecialQuery) {
        add("'");
        return s;
    }
    add("?^`{}");  // the path set
    if (set == EncodeSet::Path) return s;
    add("/:;=@[\\]|");  // the userinfo set ("[" to "^" spans [ \ ] ^)
    if (set == EncodeSet::Userinfo) return s;
    // '%' first appears here, so the smaller sets leave existing escapes such as "%20" untouched,
    // while this one turns them into "%2520".
    add("$%&+,");  // the component set
    if (set == EncodeSet::Component) return s;
    add("!'()~");  // application/x-www-form-urlencoded
    return s;
}

// Indexed by the numeric value of EncodeSet, so the entries must stay in the order of the
// enumerators.
constexpr std::array<AsciiSet, 8> kSets = {
    make_set(EncodeSet::C0Control), make_set(EncodeSet::Fragment),
    make_set(EncodeSet::Query),     make_set(EncodeSet::SpecialQuery),
    make_set(EncodeSet::Path),      make_set(EncodeSet::Userinfo),
    make_set(EncodeSet::Component), make_set(EncodeSet::FormUrlencoded),
};

constexpr char kHexUpper[] = "0123456789ABCDEF";

// Length of the well-formed UTF-8 sequence at the start of `s`, or 0.
std::size_t well_formed_length(std::string_view s) {
    auto b = [&s](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    // Reads the first byte unconditionally, so s must not be empty; the callers loop only while
    // bytes remain.
    unsigned char lead = b(0);
    if (lead < 0x80) return 1;
    std::size_t need;
    unsigned char lo = 0x80, hi = 0xBF;
    // 0xC0 and 0xC1 are left out as leads because they could only encode ASCII in an overlong
    // form.
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 3;
        // The narrowed second byte rules out overlong forms: E0 80 80 would be another spelling of
        // U+0000.
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 4;
        if (lead == 0xF0) lo = 0x90;
        // Caps the value at U+10FFFF; F4 90 would already lie above it.
        if (lead == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    // Must come before the tail checks, which read up to need bytes.
    if (s.size() < need) return 0;
    if (b(1) < lo || b(1) > hi) return 0;
    for (std::size_t i = 2; i < need; ++i)
        if (b(i) < 0x80 || b(i) > 0xBF) return 0;
    return need;
}

// Length of the maximal ill-formed prefix to replace by one U+FFFD.
std::size_t ill_formed_length(std::string_view s) {
    // Expects a non-empty s for which well_formed_length returned 0. The second-byte limits must
    // match the ones there, or the two would disagree on where a bad sequence ends.
    auto b = [&s](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char lead = b(0);
    std::size_t need;
    unsigned char lo = 0x80, hi = 0xBF;
    if (lead >= 0xE0 && lead <= 0xEF) {
        need = 3;
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 4;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
    } else {
        return 1;  // stray continuation byte, bad lead, or a 2-byte lead without its tail
    }
    std::size_t i = 1;
    // Counts the bytes that could still have begun a valid sequence. E2 82 41 gives 2, so the 'A'
    // survives after one replacement; ED A0 80 gives 1, because A0 is over the limit, and ends as
    // three replacements.
    if (i < s.size() && b(i) >= lo && b(i) <= hi) {
        ++i;
        while (i < need && i < s.size() && b(i) >= 0x80 && b(i) <= 0xBF) ++i;
    }
    return i;
}

}  // namespace

bool in_encode_set(unsigned char byte, EncodeSet set) {
    // Testing for 0x80 first also keeps the index inside the 128-entry table. Non-ASCII bytes are
    // thus encoded in every set.
    return byte >= 0x80 || kSets[static_cast<std::size_t>(set)][byte];
}

// Works on single bytes, so a multi-byte character becomes several escapes: C3 A9 is written as
// "%C3%A9".
void append_percent_encoded_byte(std::string& out, unsigned char byte, EncodeSet set) {
    if (in_encode_set(byte, set)) {
        out += '%';
        out += kHexUpper[byte >> 4];
        out += kHexUpper[byte & 0xF];
    } else {
        out += static_cast<char>(byte);
    }
}

void append_percent_encoded(std::string& out, std::string_view bytes, EncodeSet set) {
    for (char c : bytes) append_percent_encoded_byte(out, static_cast<unsigned char>(c), set);
}

bool is_well_formed_utf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t n = well_formed_length(bytes.substr(i));
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// Copies valid sequences unchanged and replaces each bad stretch by U+FFFD. Both branches advance
// by at least one byte, so the loop ends. The result can outgrow the reservation, since one bad
// byte turns into three.
std::string to_well_formed_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        std::string_view rest = bytes.substr(i);
        if (std::size_t n = well_formed_length(rest); n != 0) {
            out.append(rest.substr(0, n));
            i += n;
        } else {
            out += "\xEF\xBF\xBD";
            i += ill_formed_length(rest);
        }
    }
    return out;
}

// Trusts the lead byte for the length and does not validate, so input of unknown quality should go
// through to_well_formed_utf8 first. E2 82 AC starts as 0x02, grows to 0x82 and ends as U+20AC.
std::u32string utf8_to_code_points(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        auto lead = static_cast<unsigned char>(s[i]);
        std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? lead : n == 2 ? lead & 0x1F : n == 3 ? lead & 0x0F : lead & 0x07;
        // The bound on i + k keeps a cut-off last sequence from reading past the end; it yields a
        // value from the bytes present.
        for (std::size_t k = 1; k < n && i + k < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out += cp;
        i += n;
    }
    return out;
}

// Picks the shortest form by magnitude: U+1F600 becomes F0 9F 98 80. Surrogates and values above
// U+10FFFF are not rejected, so cp has to be a valid scalar value.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace detail

std::string percent_encode(std::string_view input, EncodeSet set, bool space_as_plus) {
    std::string out;
    out.reserve(input.size());
    for (char c : input) {
        // The plus form takes precedence over the set. A literal '+' stays distinguishable from a
        // space only with a set that encodes '+', such as Component or FormUrlencoded.
        if (space_as_plus && c == ' ') {
            out += '+';
        } else {
            detail::append_percent_encoded_byte(out, static_cast<unsigned char>(c), set);
        }
    }
    return out;
}

// Decodes in a single pass, so "%2541" gives "%41" and not "A". A '+' stays a '+', and the result
// may be any bytes, including NUL or ill-formed UTF-8.
std::string percent_decode(std::string_view input) {
    std::string out;
    out.reserve(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        // An incomplete or non-hex escape, such as "%4" at the end or "%zz", is copied as it
        // stands rather than treated as an error.
        if (input[i] == '%' && i + 2 < input.size() && detail::is_ascii_hex_digit(input[i + 1]) &&
            detail::is_ascii_hex_digit(input[i + 2])) {
            out += static_cast<char>(detail::hex_value(input[i + 1]) * 16 +
                                     detail::hex_value(input[i + 2]));
            i += 2;
        } else {
            out += input[i];
        }
    }
    return out;
}

}  // namespace veloria::url
