/*
 * Turns values into JSON that can stand inside script text, and builds the callback scripts around
 * them. nlohmann::json does the serializing; a second pass over its output then writes the
 * critical characters as escapes, so the result is pure ASCII.
 */
#include "host/rules/script_json.hpp"

#include "host/rules/utf8.hpp"

namespace veloria::host {
namespace {

// JSON text made script-safe. Outside strings JSON text is ASCII without
// `<`, `>` or `&`, so escaping these everywhere keeps the value.
std::string script_safe(std::string_view json_text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(json_text.size());
    const auto escape_unit = [&out](char32_t unit) {
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
    };
    for (std::size_t i = 0; i < json_text.size();) {
        const auto lead = static_cast<unsigned char>(json_text[i]);
        if (lead < 0x80) {
            if (lead == '<' || lead == '>' || lead == '&') {
                escape_unit(lead);
            } else {
                out += static_cast<char>(lead);
            }
            ++i;
            continue;
        }
        const auto point = decode_utf8(json_text, i);
        if (!point) {
            escape_unit(0xFFFD);
            ++i;
            continue;
        }
        if (point->value >= 0x10000) {
            const char32_t v = point->value - 0x10000;
            escape_unit(0xD800 + (v >> 10));
            escape_unit(0xDC00 + (v & 0x3FF));
        } else {
            escape_unit(point->value);
        }
        i += point->length;
    }
    return out;
}

}  // namespace

std::string script_json(const nlohmann::json& value) {
    // The `replace` handler matters: by default, dump throws on ill-formed UTF-8.
    return script_safe(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::string script_string_literal(std::string_view text) {
    // Cleaning the text first leaves dump nothing to replace, so the count of U+FFFD follows
    // decode_utf8's rule of one for each bad byte.
    return script_json(nlohmann::json(well_formed_utf8(text)));
}

std::string run_callback_opening(std::uint64_t callback) {
    return "window.__veloriaShellCore.runCallback(" + std::to_string(callback) + ", ";
}

std::string run_callback_script(std::uint64_t callback, const nlohmann::json& value) {
    std::string script = run_callback_opening(callback);
    script += script_json(value);
    script += ')';
    return script;
}

}  // namespace veloria::host
