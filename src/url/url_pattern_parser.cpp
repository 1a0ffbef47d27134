/*
 * Turns a URL pattern string into a list of Part values, and turns such a list back into a pattern
 * string. Parsing tokenises the input, then walks the tokens once: literal text collects in
 * pending_ and is encoded and emitted as a FixedText part before the next part is added, so parts
 * keep their source order. Generation looks at each part together with its neighbours and adds
 * braces or escapes where the plain text would be read back differently. Both directions rely on
 * segment_wildcard_regexp giving the same text for the same options.
 */
#include "url/url_pattern_internal.hpp"

namespace veloria::url::pattern {

// Delimiter '/' gives [^\/]+? and a zero delimiter gives [^]+?, whose empty negated class matches
// any character in JavaScript syntax. add_part compares group text with this string, so its exact
// spelling matters.
std::string segment_wildcard_regexp(const Options& options) {
    std::string result = "[^";
    if (options.delimiter) {
        // "escape a regexp string" of the delimiter
        if (std::string_view(".+*?^${}()[]|/\\").find(options.delimiter) != std::string_view::npos)
            result.push_back('\\');
        result.push_back(options.delimiter);
    }
    result += "]+?";
    return result;
}

// Puts a backslash before each character that has a meaning in pattern syntax, so a+b becomes a\+b
// and parses back as literal text.
std::string escape_pattern_string(std::string_view input) {
    std::string out;
    out.reserve(input.size());
    for (char c : input) {
        if (std::string_view("+*?:{}()\\").find(c) != std::string_view::npos) out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

namespace {

// Good for one run: index_ only moves forward and run moves parts_ out at the end. Options and the
// encode callback are held by reference and must outlive the object.
class Parser {
public:
    Parser(const Options& options, const EncodingCallback& encode)
        : options_(options), encode_(encode), segment_wildcard_(segment_wildcard_regexp(options)) {}

    Result<std::vector<Part>> run(std::string_view input) {
        auto tokens = tokenize(to_code_points(input), TokenizePolicy::Strict);
        if (!tokens) return tokens.error();
        tokens_ = std::move(tokens.value());
        // Every pass consumes at least one token or returns, so the loop ends. A Char is taken
        // first because it may prove to be the prefix of a group that follows; if none follows, it
        // is ordinary text.
        while (index_ < tokens_.size()) {
            const Token* char_token = try_consume(TokenType::Char);
            const Token* name_token = try_consume(TokenType::Name);
            const Token* regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
            if (name_token || regexp_or_wildcard) {
                std::string prefix = char_token ? to_utf8(char_token->value) : std::string();
                // Only the configured prefix character stays attached to the group. With prefix
                // '/', the pattern /:id gives a part with prefix '/', while a:id gives the text a
                // followed by a part without prefix.
                if (!prefix.empty() && (prefix.size() != 1 || prefix[0] != options_.prefix)) {
                    pending_ += prefix;
                    prefix.clear();
                }
                if (auto r = flush_pending(); !r) return r.error();
                const Token* modifier = try_consume_modifier();
                if (auto r = add_part(prefix, name_token, regexp_or_wildcard, "", modifier); !r)
                    return r.error();
                continue;
            }
            const Token* fixed = char_token;
            if (!fixed) fixed = try_consume(TokenType::EscapedChar);
            if (fixed) {
                pending_ += to_utf8(fixed->value);
                continue;
            }
            // Inside braces the order is text, name or regexp, text. A nested '{' fits none of
            // these and so fails the check for Close.
            if (try_consume(TokenType::Open)) {
                std::string prefix = consume_text();
                name_token = try_consume(TokenType::Name);
                regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
                std::string suffix = consume_text();
                if (!try_consume(TokenType::Close)) return make_error("a '{' group is not closed by '}'");
                const Token* modifier = try_consume_modifier();
                if (auto r = add_part(prefix, name_token, regexp_or_wildcard, suffix, modifier); !r)
                    return r.error();
                continue;
            }
            if (auto r = flush_pending(); !r) return r.error();
            if (!try_consume(TokenType::End)) return make_error("unexpected token in pattern");
        }
        return std::move(parts_);
    }

private:
    // The returned pointer refers into tokens_, which must not change while run is looping.
    const Token* try_consume(TokenType type) {
        if (index_ < tokens_.size() && tokens_[index_].type == type) return &tokens_[index_++];
        return nullptr;
    }
    const Token* try_consume_modifier() {
        if (auto t = try_consume(TokenType::OtherModifier)) return t;
        return try_consume(TokenType::Asterisk);
    }
    // An Asterisk directly after a name is left for try_consume_modifier: in :id* it means zero or
    // more, while a lone * is a full wildcard, and in ** the second one modifies the first.
    const Token* try_consume_regexp_or_wildcard(const Token* name_token) {
        const Token* t = try_consume(TokenType::Regexp);
        if (!name_token && !t) t = try_consume(TokenType::Asterisk);
        return t;
    }
    std::string consume_text() {
        std::string result;
        for (;;) {
            const Token* t = try_consume(TokenType::Char);
            if (!t) t = try_consume(TokenType::EscapedChar);
            if (!t) break;
            result += to_utf8(t->value);
        }
        return result;
    }
    // Encodes the whole run of literal text in one call, not character by character. Empty text
    // adds no part, and a failed encode leaves pending_ as it was.
    Result<void> flush_pending() {
        if (pending_.empty()) return {};
        auto encoded = encode_(pending_);
        if (!encoded) return encoded.error();
        pending_.clear();
        Part part;
        part.type = PartType::FixedText;
        part.value = std::move(encoded.value());
        parts_.push_back(std::move(part));
        return {};
    }
    Result<void> add_part(const std::string& prefix, const Token* name_token,
                          const Token* regexp_or_wildcard, const std::string& suffix,
                          const Token* modifier_token) {
        PartModifier modifier = PartModifier::None;
        if (modifier_token) {
            char32_t m = modifier_token->value.empty() ? 0 : modifier_token->value[0];
            modifier = m == '?' ? PartModifier::Optional
                     : m == '*' ? PartModifier::ZeroOrMore
                                : PartModifier::OneOrMore;
        }
        // Braces without name, regexp or modifier only group text, so a{b}c ends as the single
        // text abc. The suffix can be ignored here: with nothing between the two consume_text
        // calls, the first has already taken all the text.
        if (!name_token && !regexp_or_wildcard && modifier == PartModifier::None) {
            pending_ += prefix;
            return {};
        }
        if (auto r = flush_pending(); !r) return r;
        if (!name_token && !regexp_or_wildcard) {
            if (prefix.empty()) return {};
            auto encoded = encode_(prefix);
            if (!encoded) return encoded.error();
            Part part;
            part.type = PartType::FixedText;
            part.value = std::move(encoded.value());
            part.modifier = modifier;
            parts_.push_back(std::move(part));
            return {};
        }
        std::string regexp_value;
        if (!regexp_or_wildcard)
            regexp_value = segment_wildcard_;
        else if (regexp_or_wildcard->type == TokenType::Asterisk)
            regexp_value = kFullWildcardRegexp;
        else
            regexp_value = to_utf8(regexp_or_wildcard->value);
        PartType type = PartType::Regexp;
        // A regexp written out by hand with the same text as a wildcard is stored as that
        // wildcard, with an empty value, so both spellings yield the same part.
        if (regexp_value == segment_wildcard_) {
            type = PartType::SegmentWildcard;
            regexp_value.clear();
        } else if (regexp_value == kFullWildcardRegexp) {
            type = PartType::FullWildcard;
            regexp_value.clear();
        }
        std::string name;
        // Unnamed groups are numbered among themselves: (x):a(y)(z) gives the names 0, a and 1.
        if (name_token)
            name = to_utf8(name_token->value);
        else
            name = std::to_string(next_numeric_name_++);
        for (const auto& p : parts_)
            if (p.type != PartType::FixedText && p.name == name)
                return make_error("duplicate group name '" + name + "' in pattern");
        // Called even when prefix or suffix is empty, so the callback has to accept an empty
        // string.
        auto encoded_prefix = encode_(prefix);
        if (!encoded_prefix) return encoded_prefix.error();
        auto encoded_suffix = encode_(suffix);
        if (!encoded_suffix) return encoded_suffix.error();
        Part part;
        part.type = type;
        part.value = std::move(regexp_value);
        part.modifier = modifier;
        part.name = std::move(name);
        part.prefix = std::move(encoded_prefix.value());
        part.suffix = std::move(encoded_suffix.value());
        parts_.push_back(std::move(part));
        return {};
    }

    const Options& options_;
    const EncodingCallback& encode_;
    std::string segment_wildcard_;
    std::vector<Token> tokens_;
    std::size_t index_ = 0;
    std::vector<Part> parts_;
    std::string pending_;
    int next_numeric_name_ = 0;
};

const char* modifier_string(PartModifier m) {
    switch (m) {
        case PartModifier::Optional: return "?";
        case PartModifier::ZeroOrMore: return "*";
        case PartModifier::OneOrMore: return "+";
        case PartModifier::None: break;
    }
    return "";
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Passing false asks whether the character may continue a name, as the text would stand right
// after one.
bool starts_with_name_code_point(std::string_view s) {
    if (s.empty()) return false;
    auto cps = to_code_points(s);
    return is_valid_name_code_point(cps[0], false);
}

}  // namespace

Result<std::vector<Part>> parse_pattern_string(std::string_view input, const Options& options,
                                               const EncodingCallback& encode) {
    return Parser(options, encode).run(input);
}

std::string generate_pattern_string(const std::vector<Part>& parts, const Options& options) {
    std::string result;
    const std::string prefix_cp = options.prefix ? std::string(1, options.prefix) : std::string();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const Part& part = parts[i];
        const Part* previous = i > 0 ? &parts[i - 1] : nullptr;
        const Part* next = i + 1 < parts.size() ? &parts[i + 1] : nullptr;
        if (part.type == PartType::FixedText) {
            if (part.modifier == PartModifier::None) {
                result += escape_pattern_string(part.value);
                continue;
            }
            result += "{" + escape_pattern_string(part.value) + "}" + modifier_string(part.modifier);
            continue;
        }
        // Names starting with a digit are the numbers add_part gave out; they are left out and
        // assigned again on parsing.
        bool custom_name = !part.name.empty() && !is_ascii_digit(part.name[0]);
        bool needs_grouping =
            !part.suffix.empty() || (!part.prefix.empty() && part.prefix != prefix_cp);
        // Text that would run into the name needs braces: id followed by the text b would come out
        // as :idb, so it becomes {:id}b. An unnamed group after it would be taken as the regexp of
        // id, hence {:id}(x).
        if (!needs_grouping && custom_name && part.type == PartType::SegmentWildcard &&
            part.modifier == PartModifier::None && next && next->prefix.empty() &&
            next->suffix.empty()) {
            if (next->type == PartType::FixedText)
                needs_grouping = starts_with_name_code_point(next->value);
            else
                needs_grouping = !next->name.empty() && is_ascii_digit(next->name[0]);
        }
        // After text ending in the prefix character, a bare group would take that character as its
        // prefix; /{:id} keeps the two apart.
        if (!needs_grouping && part.prefix.empty() && previous &&
            previous->type == PartType::FixedText && !previous->value.empty() && options.prefix &&
            previous->value.back() == options.prefix)
            needs_grouping = true;
        if (needs_grouping) result += "{";
        result += escape_pattern_string(part.prefix);
        if (custom_name) result += ":" + part.name;
        if (part.type == PartType::Regexp) {
            result += "(" + part.value + ")";
        } else if (part.type == PartType::SegmentWildcard && !custom_name) {
            result += "(" + segment_wildcard_regexp(options) + ")";
        } else if (part.type == PartType::FullWildcard) {
            // An asterisk straight after a group without modifier would be read as that group's
            // modifier, so the regexp is spelled out in parentheses there. The same goes for a
            // named wildcard.
            if (!custom_name && (!previous || previous->type == PartType::FixedText ||
                                 previous->modifier != PartModifier::None || needs_grouping ||
                                 !part.prefix.empty()))
                result += "*";
            else
                result += "(" + std::string(kFullWildcardRegexp) + ")";
        }
        // Ends the name before a suffix such as x: {:id\x} reads as name id and suffix x, where
        // {:idx} would be one name.
        if (part.type == PartType::SegmentWildcard && custom_name && !part.suffix.empty() &&
            starts_with_name_code_point(part.suffix))
            result += "\\";
        result += escape_pattern_string(part.suffix);
        if (needs_grouping) result += "}";
        result += modifier_string(part.modifier);
    }
    return result;
}

}  // namespace veloria::url::pattern
