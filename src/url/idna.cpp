// domain to ASCII: UTS #46 ToASCII as the URL standard asks for it
// (nontransitional, CheckBidi, CheckJoiners, no CheckHyphens, no STD3 rules,
// no DNS length check unless strict), on the generated Unicode tables.
#include <algorithm>
#include <string>
#include <vector>

#include "url/idna_tables.hpp"
#include "url/punycode.hpp"
#include "url/url.hpp"
#include "url/url_detail.hpp"

namespace veloria::url {
namespace {

using detail::BidiClass;
using detail::IdnaStatus;
using detail::JoiningType;

constexpr char32_t kZwnj = 0x200C;
constexpr char32_t kZwj = 0x200D;
// The canonical combining class Unicode gives to viramas, which permit a joiner after them.
constexpr std::uint8_t kVirama = 9;
// Hangul syllables are computed, not looked up. The T base lies one below the first trailing
// consonant, because index 0 stands for a syllable without one.
constexpr char32_t kSBase = 0xAC00, kLBase = 0x1100, kVBase = 0x1161, kTBase = 0x11A7;
// 28 tails, counting none, times 21 vowels make 588 syllables for each of 19 leading consonants,
// 11172 in all.
constexpr char32_t kTCount = 28, kNCount = 21 * 28, kSCount = 19 * 21 * 28;

// ASCII has no combining marks, so the table is skipped for it.
std::uint8_t combining_class(char32_t c) { return c < 0x80 ? 0 : detail::code_point_data(c).combining_class; }

// Appends the canonical decomposition of an already mapped code point.
void append_decomposed(char32_t c, std::u32string_view decomposition, std::u32string& out) {
    // U+D55C has index 10588: 10588 / 588 = 18 gives U+1112, the remainder 4 / 28 = 0 gives
    // U+1161, and 4 % 28 = 4 adds U+11AB.
    if (c >= kSBase && c < kSBase + kSCount) {
        const char32_t index = c - kSBase;
        out += kLBase + index / kNCount;
        out += kVBase + (index % kNCount) / kTCount;
        if (index % kTCount != 0) out += kTBase + index % kTCount;
    } else if (!decomposition.empty()) {
        out += decomposition;
    } else {
        out += c;
    }
}

// Canonical ordering, then canonical composition: NFC of a decomposed text.
std::u32string compose(std::u32string s) {
    // A mark moves left past marks of a higher class: after a letter, U+0301 (230) then U+0323
    // (220) change places. Composition below depends on this order.
    for (std::size_t i = 1; i < s.size(); ++i) {
        // Insertion sort by combining class within each run of non-starters.
        const std::uint8_t cc = combining_class(s[i]);
        if (cc == 0) continue;
        for (std::size_t j = i; j > 0; --j) {
            const std::uint8_t before = combining_class(s[j - 1]);
            // Stopping at an equal class keeps such marks in their written order, which carries
            // meaning, and a starter is never crossed.
            if (before == 0 || before <= cc) break;
            std::swap(s[j - 1], s[j]);
        }
    }
    // The code below reads the first element and starts writing at index 1, so an empty text
    // leaves here.
    if (s.empty()) return s;
    std::size_t starter = 0;
    bool have_starter = combining_class(s[0]) == 0;
    // 256 is above every 8-bit class. A text that opens with a mark has nothing to compose onto
    // until a starter turns up.
    int last_class = have_starter ? 0 : 256;
    std::size_t write = 1;
    for (std::size_t read = 1; read < s.size(); ++read) {
        const char32_t c = s[read];
        const int cc = combining_class(c);
        // A character may join the starter only when nothing kept in between blocks it: either
        // nothing was kept, or the last one has a lower class. For e, U+0323, U+0302 the first
        // pair gives U+1EB9, which then takes U+0302 and becomes U+1EC7. Hangul parts are rejoined
        // through the same pair lookup.
        if (have_starter && (last_class < cc || last_class == 0)) {
            if (const char32_t composite = detail::compose_pair(s[starter], c); composite != 0) {
                s[starter] = composite;
                // The absorbed character is not written and leaves the last class as it was, so
                // the next one is judged against what was really kept.
                continue;
            }
        }
        if (cc == 0) {
            // Taken before the write below, so it is the index this character is about to occupy.
            starter = write;
            have_starter = true;
        }
        last_class = cc;
        s[write++] = c;
    }
    // Composition only shortens the text; the leftovers after the write position are cut.
    s.resize(write);
    return s;
}

// UTS #46 steps 1 and 2: map every code point, then normalize to NFC.
Result<std::u32string> map_domain(const std::u32string& input) {
    std::u32string decomposed;
    decomposed.reserve(input.size());
    for (char32_t c : input) {
        // ASCII is only lower-cased here. Characters a domain may not contain pass through and are
        // refused at the end of domain_to_ascii.
        if (c < 0x80) {
            decomposed += c >= 'A' && c <= 'Z' ? c + 0x20 : c;
            continue;
        }
        const auto data = detail::code_point_data(c);
        switch (data.status) {
            case IdnaStatus::Disallowed: return make_error("domain has a disallowed code point");
            // An ignored code point, such as the soft hyphen U+00AD, vanishes, which can leave a
            // label or the whole domain empty.
            case IdnaStatus::Ignored: break;
            // The other statuses, deviation included, go on as their decomposition, or as
            // themselves when the table gives none.
            default: append_decomposed(c, data.decomposition, decomposed); break;
        }
    }
    return compose(std::move(decomposed));
}

bool is_ascii(std::u32string_view s) {
    for (char32_t c : s)
        if (c >= 0x80) return false;
    return true;
}

// Testing lower case is enough for mapped labels, since mapping has already turned "XN--" into
// "xn--".
bool starts_with_ace_prefix(std::u32string_view label) {
    return label.size() >= 4 && label[0] == 'x' && label[1] == 'n' && label[2] == '-' && label[3] == '-';
}

BidiClass bidi_of(char32_t c) {
    if (c >= 0x80) return detail::code_point_data(c).bidi;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return BidiClass::L;
    if (c >= '0' && c <= '9') return BidiClass::EN;
    switch (c) {
        case '+': case '-': return BidiClass::ES;
        case ',': case '.': case '/': case ':': return BidiClass::CS;
        case '#': case '$': case '%': return BidiClass::ET;
        default: return c < 0x20 || c == 0x7F ? BidiClass::BN : BidiClass::ON;
    }
}

// Arabic digits count too, so one of them is enough to put the whole domain under the bidi rule.
bool is_rtl_class(BidiClass b) { return b == BidiClass::R || b == BidiClass::AL || b == BidiClass::AN; }

// The Bidi Rule of RFC 5893, section 2, for one label of a bidi domain name.
bool satisfies_bidi_rule(std::u32string_view label) {
    if (label.empty()) return true;
    const BidiClass first = bidi_of(label[0]);
    // A label may not open with a digit in a bidi domain: "1a" is refused as soon as another label
    // is Hebrew, though it is fine among Latin labels.
    if (first != BidiClass::L && first != BidiClass::R && first != BidiClass::AL) return false;
    const bool rtl = first != BidiClass::L;
    // Nonspacing marks at the end are skipped, because the rule on the last character looks at
    // what they sit on.
    std::size_t end = label.size();
    while (end > 0 && bidi_of(label[end - 1]) == BidiClass::NSM) --end;
    if (end == 0) return false;
    const BidiClass last = bidi_of(label[end - 1]);
    bool has_en = false, has_an = false;
    for (char32_t c : label) {
        const BidiClass b = bidi_of(c);
        switch (b) {
            // The first character fixed the direction; a letter of the opposite one breaks the
            // rule, and so do Arabic digits in a left-to-right label.
            case BidiClass::L: if (rtl) return false; break;
            case BidiClass::R: case BidiClass::AL: if (!rtl) return false; break;
            case BidiClass::AN: if (!rtl) return false; has_an = true; break;
            case BidiClass::EN: has_en = true; break;
            case BidiClass::ES: case BidiClass::CS: case BidiClass::ET: case BidiClass::ON:
            case BidiClass::BN: case BidiClass::NSM: break;
            default: return false;
        }
    }
    if (rtl) {
        // A right-to-left label may hold European or Arabic digits, but not both.
        if (has_en && has_an) return false;
        return last == BidiClass::R || last == BidiClass::AL || last == BidiClass::EN || last == BidiClass::AN;
    }
    // A left-to-right label ends in a letter or a European digit, so "a-" fails here.
    return last == BidiClass::L || last == BidiClass::EN;
}

JoiningType joining_of(char32_t c) { return c < 0x80 ? JoiningType::U : detail::code_point_data(c).joining; }

// CONTEXTJ of RFC 5892, appendix A.1 and A.2.
bool joiners_allowed(std::u32string_view label) {
    for (std::size_t i = 0; i < label.size(); ++i) {
        if (label[i] != kZwnj && label[i] != kZwj) continue;
        // A virama directly before allows either joiner. ZWJ has no other permission, while ZWNJ
        // may still qualify through the joining letters around it.
        if (i > 0 && combining_class(label[i - 1]) == kVirama) continue;
        if (label[i] == kZwj) return false;
        // (L|D) T* ZWNJ T* (R|D)
        std::size_t before = i;
        while (before > 0 && joining_of(label[before - 1]) == JoiningType::T) --before;
        // Only transparent characters, or none, stand before the joiner, so there is no letter for
        // it to act on.
        if (before == 0) return false;
        const JoiningType left = joining_of(label[before - 1]);
        if (left != JoiningType::L && left != JoiningType::D) return false;
        std::size_t after = i + 1;
        while (after < label.size() && joining_of(label[after]) == JoiningType::T) ++after;
        if (after == label.size()) return false;
        const JoiningType right = joining_of(label[after]);
        if (right != JoiningType::R && right != JoiningType::D) return false;
    }
    return true;
}

// The canonical decomposition of a label as it stands (no mapping).
std::u32string decomposed_label(std::u32string_view label) {
    std::u32string out;
    for (char32_t c : label) {
        if (c < 0x80) {
            out += c;
            continue;
        }
        append_decomposed(c, detail::code_point_data(c).decomposition, out);
    }
    return out;
}

// The validity criteria every label must meet, whether it came from the
// mapping or from Punycode.
Result<void> check_label(std::u32string_view label, bool from_punycode) {
    // Empty labels, as in "a..b" or after a final dot, are accepted here; only the strict check
    // refuses them.
    if (label.empty()) return {};
    if (from_punycode) {
        // Mapped text is already in NFC, but a decoded label never went through that step. It is
        // not repaired: it must equal its own normalized form.
        if (compose(decomposed_label(label)) != label) return make_error("Punycode label is not in NFC");
    }
    if (label[0] >= 0x80 && detail::code_point_data(label[0]).mark)
        return make_error("domain label begins with a combining mark");
    for (char32_t c : label) {
        if (c < 0x80) {
            // Mapping would have lowered capitals and split at dots; a decoded label bypassed
            // both, so either one is an error.
            if (from_punycode && ((c >= 'A' && c <= 'Z') || c == '.'))
                return make_error("Punycode label decodes to a code point that is not valid");
            continue;
        }
        const auto status = detail::code_point_data(c).status;
        // Deviation code points stay valid because processing is nontransitional. A code point
        // that mapping would have replaced can still arrive through Punycode and fails here.
        if (status != IdnaStatus::Valid && status != IdnaStatus::Deviation)
            return make_error("domain label has a code point that is not valid");
    }
    if (!joiners_allowed(label)) return make_error("domain label has a joiner out of context");
    return {};
}

// UTS #46 step 4 for one label: Punycode decoded where it says so, checked.
Result<std::u32string> convert_label(std::u32string_view label) {
    if (!starts_with_ace_prefix(label)) {
        if (auto ok = check_label(label, false); !ok) return ok.error();
        return std::u32string(label);
    }
    // This comes before the decoding because the copy into a byte string narrows each code point,
    // which keeps its value only for ASCII.
    if (!is_ascii(label)) return make_error("\"xn--\" label contains non-ASCII code points");
    auto decoded = detail::punycode_decode(std::string(label.begin() + 4, label.end()));
    if (!decoded) return make_error("\"xn--\" label is not valid Punycode");
    // An ASCII-only result needed no encoding: "xn--abc-" decodes to "abc" and would be a second
    // spelling of that label.
    if (decoded->empty() || is_ascii(*decoded)) return make_error("Punycode label decodes to nothing or to ASCII only");
    if (starts_with_ace_prefix(*decoded)) return make_error("Punycode label decodes to another \"xn--\" label");
    if (auto ok = check_label(*decoded, true); !ok) return ok.error();
    return std::move(*decoded);
}

// UseSTD3ASCIIRules and VerifyDnsLength of the strict form.
Result<void> check_strict(std::string_view domain) {
    std::string_view name = domain;
    // One final dot is allowed and not counted: "example.com." is measured as 11 characters, while
    // a second dot leaves an empty label.
    if (!name.empty() && name.back() == '.') name.remove_suffix(1);  // the root label
    if (name.empty() || name.size() > 253) return make_error("domain is empty or longer than 253");
    std::size_t start = 0;
    for (;;) {
        std::size_t dot = name.find('.', start);
        std::string_view label = name.substr(start, dot == std::string_view::npos ? dot : dot - start);
        // The lengths are those of the encoded form, so "xn--" counts toward the 63.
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

// Works in two passes over the labels: the first decodes and validates all of them, the second
// applies the bidi rule and encodes. They cannot be merged, since a right-to-left character in the
// last label also puts the first under the rule.
Result<std::string> full_to_ascii(std::string_view domain) {
    auto mapped = map_domain(detail::utf8_to_code_points(detail::to_well_formed_utf8(domain)));
    if (!mapped) return mapped.error();
    std::vector<std::u32string> labels;
    bool bidi_domain = false;
    // A view into the mapped text, which must stay alive and unchanged while labels are cut from
    // it.
    std::u32string_view rest = *mapped;
    for (;;) {
        // Splitting after the mapping lets other full stops separate labels too: U+3002 has become
        // "." by now.
        const std::size_t dot = rest.find(U'.');
        auto label = convert_label(rest.substr(0, dot));
        if (!label) return label.error();
        // Looks at the decoded label, so right-to-left text hidden in Punycode is noticed as well.
        for (char32_t c : *label) bidi_domain = bidi_domain || is_rtl_class(bidi_of(c));
        labels.push_back(std::move(*label));
        if (dot == std::u32string_view::npos) break;
        rest.remove_prefix(dot + 1);
    }
    std::string out;
    for (const auto& label : labels) {
        if (bidi_domain && !satisfies_bidi_rule(label)) return make_error("domain breaks the bidi rule");
        // Comparing addresses finds the first label even when it is empty, so a leading dot in the
        // input survives.
        if (&label != &labels.front()) out += '.';
        if (is_ascii(label)) {
            out.append(label.begin(), label.end());
            continue;
        }
        // A label that arrived as "xn--" was decoded above and is encoded anew here; "bücher"
        // becomes "xn--bcher-kva".
        auto encoded = detail::punycode_encode(label);
        if (!encoded) return make_error("label is too long to encode as Punycode");
        out += "xn--" + *encoded;
    }
    return out;
}

}  // namespace

// Picks the short or the full conversion, then checks the result rather than the input, because
// mapping can produce characters the input did not show.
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
        // Strict ASCII input takes this way too, so its "xn--" labels are decoded and validated.
        auto full = full_to_ascii(domain);
        if (!full) return full.error();
        result = std::move(*full);
    }
    if (be_strict) {
        if (auto ok = check_strict(result); !ok) return ok.error();
        // The strict check has admitted only letters, digits, hyphens and dots, so the tests below
        // have nothing to add.
        return result;
    }
    // Also catches input that was not empty but consisted only of ignored code points.
    if (result.empty()) return make_error("domain is empty");
    for (char c : result) {
        // A fullwidth percent sign, U+FF05, maps to "%" and is refused here.
        if (detail::is_forbidden_domain_code_point(static_cast<unsigned char>(c)))
            return make_error("domain contains a forbidden code point");
    }
    return result;
}

}  // namespace veloria::url
