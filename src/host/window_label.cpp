/*
 * Decides whether a string may be used as a window label by walking its UTF-8 bytes one code point
 * at a time. is_valid_label drives the loop, and decode_utf8 moves the shared index forward only
 * on success, so the first malformed sequence or refused character ends the check.
 */
#include "host/window_label.hpp"

#include "host/unicode_letters.hpp"

namespace veloria::host {
namespace {

// Decodes one UTF-8 sequence at `text[i]`; false for malformed, overlong,
// surrogate or out-of-range sequences.
bool decode_utf8(std::string_view text, std::size_t& i, char32_t& out) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length;
    char32_t value;
    if (lead < 0x80) {
        out = lead;
        ++i;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
    } else {
        return false;
    }
    // Runs before the continuation bytes are read, so a lead byte at the end of the text cannot
    // cause an out-of-range read.
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return false;
        value = (value << 6) | (byte(i + k) & 0x3F);
    }
    // Indexed by length: bytes C0 80 decode to 0, below the two-byte minimum 0x80, and are
    // refused.
    constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kMinimum[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return false;
    }
    out = value;
    i += length;
    return true;
}

}  // namespace

bool is_label_code_point(char32_t c) {
    if (c < 0x80) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '/' || c == ':' || c == '_';
    }
    return is_unicode_letter_or_digit(c);
}

bool is_valid_label(std::string_view text) {
    if (text.empty()) return false;
    for (std::size_t i = 0; i < text.size();) {
        char32_t c;
        if (!decode_utf8(text, i, c) || !is_label_code_point(c)) return false;
    }
    return true;
}

}  // namespace veloria::host
