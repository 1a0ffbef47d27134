// One compiled component: its pattern string, group names, and a matcher.
// Fixed strings and a single "*" (with fixed text around it) are matched
// directly; everything else runs a precompiled automaton.
#include "url/url_pattern_internal.hpp"

namespace veloria::url::pattern {

namespace {

// Folds ASCII only and ignores the locale: 'A' (65) becomes 'a' (97), and bytes outside A to Z
// come back unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool equal_text(std::string_view a, std::string_view b, bool ignore_case) {
    if (a.size() != b.size()) return false;
    if (!ignore_case) return a == b;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// A literal in the regexp; letters get both cases when ignoring
// case, and non-ASCII bytes can never match (inputs are ASCII).
void append_literal(std::string& out, std::string_view text, bool ignore_case) {
    for (char ch : text) {
        auto b = static_cast<unsigned char>(ch);
        if (b >= 0x80) {
            out += "[^\\x00-\\x7F]";
        } else if (ignore_case && ((b | 0x20) >= 'a' && (b | 0x20) <= 'z')) {
            out += '[';
            // Lower case first, then upper, so both 'k' and 'K' give "[kK]".
            out += static_cast<char>(b | 0x20);
            out += static_cast<char>(b & ~0x20);
            out += ']';
        } else if ((b >= '0' && b <= '9') || ((b | 0x20) >= 'a' && (b | 0x20) <= 'z')) {
            out += ch;
        } else {
            // Other characters are written as a class holding just that byte, so a '.', '(' or '+'
            // in fixed text is not read as regexp syntax.
            out += ascii_class([b](unsigned char x) { return x == b; });
        }
    }
}

const char* modifier_suffix(PartModifier m) {
    switch (m) {
        case PartModifier::Optional: return "?";
        case PartModifier::ZeroOrMore: return "*";
        case PartModifier::OneOrMore: return "+";
        case PartModifier::None: break;
    }
    return "";
}

// Looks for the same two bytes that full_class leaves out, so the direct wildcard path refuses
// what the automaton would refuse.
bool has_line_terminator(std::string_view s) {
    return s.find('\n') != std::string_view::npos || s.find('\r') != std::string_view::npos;
}

}  // namespace

// For Wildcard the input must begin with head and end with tail. The kind starts as Regex with an
// empty automaton, so a default-constructed component matches nothing.
struct Component::Matcher {
    enum class Kind { Fixed, Wildcard, Regex } kind = Kind::Regex;
    bool ignore_case = false;
    std::string head, tail;  // Fixed: head is the whole text
    Automaton automaton;
};

Component::Component() : matcher_(std::make_unique<Matcher>()) {}
Component::Component(Component&&) noexcept = default;
Component& Component::operator=(Component&&) noexcept = default;
Component::~Component() = default;

// Builds one regexp body for all parts and notes the group number of each part that is not fixed
// text. The counter must advance with every capturing '(' written, those inside custom regexps
// included: a name, the custom regexp "a(b)c" and another name get 1, 2 and 4.
Result<ComponentRegexp> component_regexp(const std::vector<Part>& parts, const Options& options,
                                         std::string_view input) {
    // Mirrors the standard's generated regexp.
    const std::string segment_class = ascii_class(
        [&](unsigned char b) { return options.delimiter == 0 || b != options.delimiter; });
    const std::string full_class =
        ascii_class([](unsigned char b) { return b != '\n' && b != '\r'; });
    // A segment takes at least one character, as few as possible, and stops at the delimiter; a
    // delimiter of 0 excludes nothing. The full wildcard may be empty, takes as much as it can and
    // stops at line breaks.
    const std::string segment = segment_class + "+?";
    const std::string full = full_class + "*";
    std::string re;
    std::vector<int> group_index;  // the regexp's group of each name
    int group = 0;
    for (const Part& part : parts) {
        if (part.type == PartType::FixedText) {
            if (part.modifier == PartModifier::None) {
                append_literal(re, part.value, options.ignore_case);
            } else {
                re += "(?:";
                append_literal(re, part.value, options.ignore_case);
                re += ")";
                re += modifier_suffix(part.modifier);
            }
            continue;
        }
        std::string value;
        int inner_groups = 0;
        bool nullable = part.type == PartType::FullWildcard;
        if (part.type == PartType::SegmentWildcard) {
            value = segment;
        } else if (part.type == PartType::FullWildcard) {
            value = full;
        } else {
            auto translated = translate_regexp(part.value, options.ignore_case);
            if (!translated) return translated.error();
            value = std::move(translated->body);
            inner_groups = translated->capture_groups;
            nullable = translated->nullable;
        }
        const bool plain = part.prefix.empty() && part.suffix.empty();
        const bool repeated = part.modifier == PartModifier::ZeroOrMore ||
                              part.modifier == PartModifier::OneOrMore;
        // An optional full wildcard needs at least one character inside its group, so on empty
        // text the group stays unset instead of holding "". With '+' a full wildcard may still be
        // empty, because one round of it already can be.
        if (plain && part.modifier != PartModifier::None && part.type != PartType::Regexp) {
            // JavaScript drops an optional or repeated iteration that matches
            // empty; spelled so the regexp gives the same group. A repeated
            // wildcard tries the longest run first, like one greedy class.
            const std::string& cls = part.type == PartType::FullWildcard ? full_class : segment_class;
            group_index.push_back(++group);
            if (part.modifier == PartModifier::Optional)
                re += "(" + (part.type == PartType::FullWildcard ? cls + "+" : value) + ")?";
            else
                re += "(" + cls + (part.modifier == PartModifier::OneOrMore &&
                                           part.type == PartType::SegmentWildcard
                                       ? "+"
                                       : "*") + ")";
        } else if (plain && nullable && part.modifier != PartModifier::None) {
            return make_error("pattern '" + std::string(input) +
                              "': an optional or repeated regexp group that can match the empty "
                              "string is not supported");
        } else if (plain && !repeated) {
            group_index.push_back(++group);
            re += "(" + value + ")" + modifier_suffix(part.modifier);
            group += inner_groups;
        } else if (plain) {
            // The capture goes around the repetition, so it holds the whole run: "ab" repeated
            // over "abab" gives "abab" and not just the last "ab".
            group_index.push_back(++group);
            re += "((?:" + value + ")" + modifier_suffix(part.modifier) + ")";
            group += inner_groups;
        } else if (!repeated) {
            // Prefix and suffix stay outside the capture but inside the optional group. With
            // prefix "/" the text "/x" captures "x", and when the part is absent its "/" is absent
            // too.
            re += "(?:";
            append_literal(re, part.prefix, options.ignore_case);
            group_index.push_back(++group);
            re += "(" + value + ")";
            group += inner_groups;
            append_literal(re, part.suffix, options.ignore_case);
            re += ")";
            re += modifier_suffix(part.modifier);
        } else {
            // Written as prefix, value, any number of (suffix, prefix, value), suffix, so the
            // separators between rounds fall inside the capture: prefix "/" over "/a/b" captures
            // "a/b". Prefix or suffix is non-empty here, so a further round cannot match empty.
            re += "(?:";
            append_literal(re, part.prefix, options.ignore_case);
            group_index.push_back(++group);
            re += "((?:" + value + ")(?:";
            append_literal(re, part.suffix, options.ignore_case);
            append_literal(re, part.prefix, options.ignore_case);
            re += "(?:" + value + "))*)";
            // The value was written out twice, so its inner groups count twice; the numbers of all
            // later parts depend on this.
            group += 2 * inner_groups;
            append_literal(re, part.suffix, options.ignore_case);
            re += ")";
            if (part.modifier == PartModifier::ZeroOrMore) re += "?";
        }
    }
    return ComponentRegexp{std::move(re), std::move(group_index)};
}

Result<Component> Component::compile(std::string_view input, const EncodingCallback& encode,
                                     const Options& options) {
    auto parsed = parse_pattern_string(input, options, encode);
    if (!parsed) return parsed.error();
    const auto& parts = parsed.value();

    Component c;
    c.pattern_string_ = generate_pattern_string(parts, options);
    for (const Part& part : parts) {
        if (part.type == PartType::FixedText) continue;
        // Names are gathered in part order, the order in which component_regexp() fills
        // group_index, so name i belongs to value i from match().
        c.group_names_.push_back(part.name);
        if (part.type == PartType::Regexp) c.has_regexp_groups_ = true;
    }
    Matcher& m = *c.matcher_;
    m.ignore_case = options.ignore_case;

    // Fast paths: only fixed text, or fixed text around one plain "*".
    std::size_t wildcards = 0, wildcard_at = 0;
    bool simple = true;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const Part& p = parts[i];
        // A modifier rules out both direct paths, since they expect each text exactly once.
        if (p.modifier != PartModifier::None) simple = false;
        if (p.type == PartType::FullWildcard) {
            ++wildcards;
            wildcard_at = i;
        } else if (p.type != PartType::FixedText) {
            simple = false;
        }
    }
    if (simple && wildcards == 0) {
        m.kind = Matcher::Kind::Fixed;
        for (const Part& p : parts) m.head += p.value;
        return c;
    }
    if (simple && wildcards == 1) {
        m.kind = Matcher::Kind::Wildcard;
        // The wildcard's own prefix and suffix join the fixed text around it. Fixed "/a", a
        // wildcard with prefix "/" and fixed ".js" give head "/a/" and tail ".js".
        for (std::size_t i = 0; i < wildcard_at; ++i) m.head += parts[i].value;
        m.head += parts[wildcard_at].prefix;
        m.tail = parts[wildcard_at].suffix;
        for (std::size_t i = wildcard_at + 1; i < parts.size(); ++i) m.tail += parts[i].value;
        return c;
    }
    auto regexp = component_regexp(parts, options, input);
    if (!regexp) return regexp.error();
    auto automaton = Automaton::compile(regexp->body, regexp->group_index);
    if (!automaton)
        return make_error("pattern '" + std::string(input) + "': " + automaton.error().message);
    m.automaton = std::move(automaton.value());
    return c;
}

// nullopt means no match, while an empty vector is a match of a pattern without groups.
std::optional<std::vector<std::optional<std::string>>> Component::match(std::string_view input) const {
    // Canonical inputs are ASCII; anything else is refused rather than risk
    // matching bytes where JavaScript matches code points.
    if (!is_ascii(input)) return std::nullopt;
    const Matcher& m = *matcher_;
    std::vector<std::optional<std::string>> groups;
    switch (m.kind) {
        case Matcher::Kind::Fixed:
            if (!equal_text(input, m.head, m.ignore_case)) return std::nullopt;
            return groups;
        case Matcher::Kind::Wildcard: {
            // Without this test head and tail could overlap: "ab" and "bc" would both be found in
            // "abc", though the pattern needs four characters. It also keeps the subtractions
            // below from wrapping.
            if (input.size() < m.head.size() + m.tail.size()) return std::nullopt;
            if (!equal_text(input.substr(0, m.head.size()), m.head, m.ignore_case) ||
                !equal_text(input.substr(input.size() - m.tail.size()), m.tail, m.ignore_case))
                return std::nullopt;
            auto middle = input.substr(m.head.size(), input.size() - m.head.size() - m.tail.size());
            if (has_line_terminator(middle)) return std::nullopt;
            // The middle may be empty, and then the group is "" and not unset.
            groups.emplace_back(std::string(middle));
            return groups;
        }
        case Matcher::Kind::Regex:
            break;
    }
    auto spans = m.automaton.match(input);
    if (!spans) return std::nullopt;
    groups.reserve(spans->size());
    for (const auto& span : *spans) {
        if (span)
            groups.emplace_back(std::string(input.substr(span->first, span->second - span->first)));
        else
            groups.emplace_back(std::nullopt);
    }
    return groups;
}

// Makes the same decision as match() without copying any group, so the two have to change
// together.
bool Component::matches(std::string_view input) const {
    if (!is_ascii(input)) return false;
    const Matcher& m = *matcher_;
    switch (m.kind) {
        case Matcher::Kind::Fixed:
            return equal_text(input, m.head, m.ignore_case);
        case Matcher::Kind::Wildcard:
            // The length test must come first, as the later operands subtract sizes that it has
            // shown to fit.
            return input.size() >= m.head.size() + m.tail.size() &&
                   equal_text(input.substr(0, m.head.size()), m.head, m.ignore_case) &&
                   equal_text(input.substr(input.size() - m.tail.size()), m.tail, m.ignore_case) &&
                   !has_line_terminator(input.substr(
                       m.head.size(), input.size() - m.head.size() - m.tail.size()));
        case Matcher::Kind::Regex:
            break;
    }
    return m.automaton.matches(input);
}

// Runs the whole component against each scheme and stops at the first hit: a lone "*" already
// succeeds on "ftp", while fixed "data" fails on all of them.
bool Component::matches_special_scheme() const {
    for (std::string_view scheme : {"ftp", "file", "http", "https", "ws", "wss"})
        if (matches(scheme)) return true;
    return false;
}

}  // namespace veloria::url::pattern
