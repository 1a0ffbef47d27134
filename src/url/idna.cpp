// domain to ASCII: a UTS #46 ToASCII (nontransitional, CheckBidi, CheckJoiners,
// no CheckHyphens) limited to the code points in idna_tables.cpp. Anything
// outside them fails, so a host is never turned into a different one.
#include <string>

#include "url/idna_tables.hpp"
#include "url/punycode.hpp"
#include "url/url.hpp"
#include "url/url_detail.hpp"

namespace veloria::url {
namespace {

using detail::CodePointStatus;

constexpr char32_t kCombiningLongSolidusOverlay = 0x0338;

// NFC of "<", "=" and ">" followed by U+0338; the only composition that can
// arise from the code points we accept.
char32_t compose_with_overlay(char32_t base) {
    switch (base) {
        case '<': return 0x226E;
        case '=': return 0x2260;
        case '>': return 0x226F;
        default: return 0;
    }
}

Result<std::u32string> map_domain(const std::u32string& input) {
    std::u32string out;
    out.reserve(input.size());
    for (char32_t c : input) {
        if (c < 0x80) {
            out += c >= 'A' && c <= 'Z' ? c + 0x20 : c;
            continue;
        }
        if (c == kCombiningLongSolidusOverlay) {
            char32_t composed = out.empty() ? 0 : compose_with_overlay(out.back());
            if (composed == 0) return make_error("domain has a combining mark this build cannot normalize");
            out.back() = composed;
            continue;
        }
        char32_t mapped = 0;
        switch (detail::lookup_code_point(c, mapped)) {
            case CodePointStatus::Valid: out += c; break;
            case CodePointStatus::Mapped: out += mapped; break;
            case CodePointStatus::Ignored: break;
            case CodePointStatus::Unsupported:
                return make_error("domain has a code point that is disallowed or needs Unicode mapping");
        }
    }
    return out;
}

bool is_ascii(std::u32string_view s) {
    for (char32_t c : s)
        if (c >= 0x80) return false;
    return true;
}

bool starts_with_ace_prefix(std::u32string_view label) {
    return label.size() >= 4 && label[0] == 'x' && label[1] == 'n' && label[2] == '-' && label[3] == '-';
}

// Validity of a label that came out of Punycode: it must already be in the
// mapped form, so only code points kept unchanged are allowed.
Result<void> check_decoded_label(std::u32string_view label) {
    if (label.empty() || is_ascii(label)) return make_error("Punycode label decodes to nothing or to ASCII only");
    if (starts_with_ace_prefix(label)) return make_error("Punycode label decodes to another \"xn--\" label");
    for (char32_t c : label) {
        if (c < 0x80) {
            if (c >= 'A' && c <= 'Z') return make_error("Punycode label decodes to upper-case letters");
            if (c == '.') return make_error("Punycode label decodes to a full stop");
            continue;
        }
        char32_t unused = 0;
        if (detail::lookup_code_point(c, unused) != CodePointStatus::Valid)
            return make_error("Punycode label decodes to a code point that is not allowed or not supported");
    }
    return {};
}

Result<std::string> process_label(std::u32string_view label) {
    std::u32string unicode;
    if (starts_with_ace_prefix(label)) {
        if (!is_ascii(label)) return make_error("\"xn--\" label contains non-ASCII code points");
        std::string ascii(label.begin() + 4, label.end());
        auto decoded = detail::punycode_decode(ascii);
        if (!decoded) return make_error("\"xn--\" label is not valid Punycode");
        if (auto ok = check_decoded_label(*decoded); !ok) return ok.error();
        unicode = std::move(*decoded);
    } else {
        unicode.assign(label);
    }
    if (is_ascii(unicode)) return std::string(unicode.begin(), unicode.end());
    auto encoded = detail::punycode_encode(unicode);
    if (!encoded) return make_error("label is too long to encode as Punycode");
    return "xn--" + *encoded;
}

// UseSTD3ASCIIRules and VerifyDnsLength of the strict form.
Result<void> check_strict(std::string_view domain) {
    std::string_view name = domain;
    if (!name.empty() && name.back() == '.') name.remove_suffix(1);  // the root label
    if (name.empty() || name.size() > 253) return make_error("domain is empty or longer than 253");
    std::size_t start = 0;
    for (;;) {
        std::size_t dot = name.find('.', start);
        std::string_view label = name.substr(start, dot == std::string_view::npos ? dot : dot - start);
        if (label.empty() || label.size() > 63) return make_error("domain label is empty or longer than 63");
        for (char c : label) {
            if (!detail::is_ascii_alphanumeric(static_cast<unsigned char>(c)) && c != '-')
                return make_error("domain label has a code point other than letters, digits and hyphens");
        }
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return {};
}

Result<std::string> full_to_ascii(std::string_view domain) {
    auto mapped = map_domain(detail::utf8_to_code_points(detail::to_well_formed_utf8(domain)));
    if (!mapped) return mapped.error();
    std::u32string_view rest = *mapped;
    std::string out;
    for (;;) {
        std::size_t dot = rest.find(U'.');
        auto label = process_label(rest.substr(0, dot));
        if (!label) return label.error();
        out += *label;
        if (dot == std::u32string_view::npos) break;
        out += '.';
        rest.remove_prefix(dot + 1);
    }
    return out;
}

}  // namespace

Result<std::string> domain_to_ascii(std::string_view domain, bool be_strict) {
    bool ascii = true;
    for (char c : domain)
        if (static_cast<unsigned char>(c) >= 0x80) ascii = false;

    std::string result;
    if (ascii && !be_strict) {
        // ASCII input is only lower-cased: "xn--" labels in it are not checked.
        result.reserve(domain.size());
        for (char c : domain) result += detail::ascii_lower(c);
    } else {
        auto full = full_to_ascii(domain);
        if (!full) return full.error();
        result = std::move(*full);
    }
    if (be_strict) {
        if (auto ok = check_strict(result); !ok) return ok.error();
        return result;
    }
    if (result.empty()) return make_error("domain is empty");
    for (char c : result) {
        if (detail::is_forbidden_domain_code_point(static_cast<unsigned char>(c)))
            return make_error("domain contains a forbidden code point");
    }
    return result;
}

}  // namespace veloria::url
