/*
 * Checks labels one code point at a time: ASCII against a fixed list, everything else against the
 * Unicode table. Ill-formed UTF-8 fails the whole label, so "main-1" passes and "main window"
 * fails on its space.
 */
#include "host/rules/window_label.hpp"

#include "host/rules/unicode_letters.hpp"
#include "host/rules/utf8.hpp"

namespace veloria::host {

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
        const auto c = decode_utf8(text, i);
        if (!c || !is_label_code_point(c->value)) return false;
        i += c->length;
    }
    return true;
}

}  // namespace veloria::host
