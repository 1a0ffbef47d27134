#include "host/scripts/page_scripts.hpp"

#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

#include "host/scripts/script_sources.hpp"

namespace veloria::host {
namespace {

struct Placeholder {
    std::string_view name;
    std::string value;  // already a literal
};

// One left-to-right pass, so a value that happens to contain a placeholder
// name is never substituted again.
std::string fill_template(std::string_view text, const std::vector<Placeholder>& placeholders) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const Placeholder* found = nullptr;
        std::size_t at = std::string_view::npos;
        for (const auto& placeholder : placeholders) {
            const auto candidate = text.find(placeholder.name, pos);
            if (candidate < at) {
                at = candidate;
                found = &placeholder;
            }
        }
        if (found == nullptr) {
            out.append(text.substr(pos));
            break;
        }
        out.append(text.substr(pos, at - pos));
        out.append(found->value);
        pos = at + found->name.size();
    }
    return out;
}

// Path punctuation of the platform this host is built for.
#ifdef _WIN32
constexpr std::string_view kPathSeparator = "\\";
constexpr std::string_view kPathDelimiter = ";";
#else
constexpr std::string_view kPathSeparator = "/";
constexpr std::string_view kPathDelimiter = ":";
#endif

DocumentScript main_frame(std::string source) {
    return DocumentScript{std::move(source), true};
}

// The rendering for the process's key; kept so each web view reuses it.
struct InvokeCache {
    std::mutex mutex;
    std::string key;
    std::string origin;
    std::string script;
    bool filled = false;
};

std::string cached_invoke_script(std::string_view key, std::string_view origin) {
    static InvokeCache cache;
    std::lock_guard lock(cache.mutex);
    if (!cache.filled || cache.key != key || cache.origin != origin) {
        cache.script = render_invoke_script(key, origin);
        cache.key = key;
        cache.origin = origin;
        cache.filled = true;
    }
    return cache.script;
}

struct CodePoint {
    std::uint32_t value;
    std::size_t length;
};

// The UTF-8 sequence starting at `at`, if it is well formed (no overlong
// forms, surrogates or values past U+10FFFF).
std::optional<CodePoint> decode_utf8(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    std::uint32_t value = 0;
    std::uint32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    if (at + length > text.size()) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80) return std::nullopt;
        value = (value << 6) | (byte(k) & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return std::nullopt;
    }
    return CodePoint{value, length};
}

}  // namespace

std::string script_string_literal(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    const auto escape_unit = [&out](std::uint32_t unit) {
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            switch (lead) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                case '\b': out += "\\b"; break;
                case '\f': out += "\\f"; break;
                case '<': escape_unit(lead); break;  // no "</script>" in HTML script text
                default:
                    if (lead < 0x20) {
                        escape_unit(lead);
                    } else {
                        out += static_cast<char>(lead);
                    }
            }
            ++i;
            continue;
        }
        const auto code_point = decode_utf8(text, i);
        if (!code_point) {
            escape_unit(0xFFFD);  // one replacement per byte that starts no valid sequence
            ++i;
            continue;
        }
        // Everything beyond ASCII as \u escapes, which keeps U+2028 and
        // U+2029 out of the literal for engines that end a line there.
        if (code_point->value >= 0x10000) {
            const std::uint32_t v = code_point->value - 0x10000;
            escape_unit(0xD800 + (v >> 10));
            escape_unit(0xDC00 + (v & 0x3FF));
        } else {
            escape_unit(code_point->value);
        }
        i += code_point->length;
    }
    out += '"';
    return out;
}

std::string render_invoke_script(std::string_view key, std::string_view bridge_origin) {
    return fill_template(scripts::invoke_template(),
                         {{"__VELORIA_BRIDGE_KEY__", script_string_literal(key)},
                          {"__VELORIA_BRIDGE_ORIGIN__", script_string_literal(bridge_origin)}});
}

std::string_view webview2_channel_script() {
    return scripts::webview2_channel();
}

std::vector<DocumentScript> build_script_list(const ScriptListInput& input) {
    std::vector<DocumentScript> list;
    list.reserve(7 + input.window_scripts.size());

    list.push_back(main_frame(input.channel_script));
    list.push_back(main_frame(std::string(scripts::bootstrap())));
    list.push_back(main_frame(cached_invoke_script(input.key, input.bridge_origin)));
    list.push_back(main_frame(
        fill_template(scripts::window_metadata_template(),
                      {{"__VELORIA_WINDOW_LABEL__", script_string_literal(input.window_label)},
                       {"__VELORIA_WEBVIEW_LABEL__", script_string_literal(input.webview_label)},
                       {"__VELORIA_PATH_SEPARATOR__", script_string_literal(kPathSeparator)},
                       {"__VELORIA_PATH_DELIMITER__", script_string_literal(kPathDelimiter)}})));

    std::string bridge(scripts::bridge());
    if (input.freeze_prototype) {
        bridge += '\n';
        bridge += scripts::freeze_prototype();
    }
    list.push_back(main_frame(std::move(bridge)));

    // Page-side parts of command groups go here, in the host's group order;
    // no group has one yet.

    if (input.global_page_api) {
        list.push_back(main_frame(std::string(scripts::page_api())));
    }
    for (const auto& script : input.window_scripts) {
        list.push_back(main_frame(script.source));
    }
    return list;
}

}  // namespace veloria::host
