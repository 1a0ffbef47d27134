/*
 * Splits pattern text into tokens, working on code points so that indexes and lengths count
 * characters rather than bytes. UTF-8 text becomes code points through to_code_points, and to_utf8
 * turns code points back into bytes. The tokenizer walks its input once from left to right: it
 * reads at index_, picks a branch by that code point, looks ahead with next_, and appends a token,
 * which also moves index_ on. Malformed syntax either ends the run with an error, under the strict
 * policy, or becomes an InvalidChar token after which scanning resumes. A successful list ends
 * with an End token.
 */
#include "url/url_pattern_internal.hpp"

namespace veloria::url::pattern {

// Decodes without failing: ill-formed bytes turn into U+FFFD and decoding goes on. Example: E2 82
// AC starts with cp = 2, becomes 0x82 after the second byte and 0x20AC after the third.
std::u32string to_code_points(std::string_view s) {
    std::u32string out;
    // The byte count is an upper bound, since each code point pushed uses up at least one byte.
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        int len = 0;
        char32_t cp = 0, min = 0;
        // C0, C1 and F5 to FF match no range, so len stays 0 and the byte is replaced alone. min
        // is the smallest value that needs this length; a lower result is an overlong form, as
        // with E0 80 80, which decodes to 0.
        if (b >= 0xC2 && b <= 0xDF) { len = 2; cp = b & 0x1F; min = 0x80; }
        else if (b >= 0xE0 && b <= 0xEF) { len = 3; cp = b & 0x0F; min = 0x800; }
        else if (b >= 0xF0 && b <= 0xF4) { len = 4; cp = b & 0x07; min = 0x10000; }
        int k = 1;
        for (; len && k < len && i + k < s.size(); ++k) {
            auto c = static_cast<unsigned char>(s[i + k]);
            // The byte that breaks the sequence is not consumed. In E2 82 41 the loop stops with k
            // = 2, one U+FFFD is written, and 41 is decoded next as "A".
            if ((c & 0xC0) != 0x80) break;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (len == 0 || k != len || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            i += len == 0 ? 1 : k;  // skip the maximal ill-formed prefix
            continue;
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

// Inverse of to_code_points for valid code points; the range is not checked here. Example: 0x20AC
// gives E2, 82, AC.
std::string to_utf8(std::u32string_view cps) {
    std::string out;
    out.reserve(cps.size());
    for (char32_t c : cps) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

bool is_ascii(std::string_view text) {
    // Without the cast, a platform with signed char would see bytes from 0x80 up as negative and
    // accept them. Empty text counts as ASCII.
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

bool is_valid_name_code_point(char32_t c, bool first) {
    if (c == '$' || c == '_') return true;
    if (first) return is_id_start(c);
    // The zero-width non-joiner and joiner may continue a name but not begin one.
    return c == 0x200C || c == 0x200D || is_id_continue(c);
}

namespace {

bool is_ascii_cp(char32_t c) { return c < 0x80; }

class Tokenizer {
public:
    // Keeps only a view, so the caller's text must stay alive until run returns. The tokens copy
    // their values and do not depend on it afterwards.
    Tokenizer(std::u32string_view input, TokenizePolicy policy) : input_(input), policy_(policy) {}

    Result<std::vector<Token>> run() {
        while (index_ < input_.size()) {
            // Resets next_ to index_ + 1. This is needed each time round because a lookahead may
            // have left next_ beyond the last token, for instance past the code point that ended a
            // name.
            seek_and_get_next(index_);
            if (cp_ == '*') { add_default(TokenType::Asterisk); continue; }
            if (cp_ == '+' || cp_ == '?') { add_default(TokenType::OtherModifier); continue; }
            if (cp_ == '\\') {
                // get_next does no bounds check, so a backslash in last place has to be caught
                // before the read.
                if (index_ == input_.size() - 1) {
                    if (!error(next_, index_)) return make_error(error_text_);
                    continue;
                }
                // The token's value starts after the backslash: for "\*" at index 0 the value is
                // "*" from index 1, and scanning resumes at 2.
                std::size_t escaped_index = next_;
                get_next();
                add_default_length(TokenType::EscapedChar, next_, escaped_index);
                continue;
            }
            if (cp_ == '{') { add_default(TokenType::Open); continue; }
            if (cp_ == '}') { add_default(TokenType::Close); continue; }
            if (cp_ == ':') {
                std::size_t pos = next_, start = pos;
                while (pos < input_.size()) {
                    seek_and_get_next(pos);
                    // pos moves only past accepted code points, so it ends just behind the name.
                    // For ":id/" start is 1 and pos stops at 3, giving the value "id" and leaving
                    // "/" for the next round.
                    if (!is_valid_name_code_point(cp_, pos == start)) break;
                    pos = next_;
                }
                if (pos <= start) {
                    // When the policy lets scanning go on, only the ":" becomes InvalidChar and
                    // the text after it is tokenized normally.
                    if (!error(start, index_)) return make_error("a ':' is not followed by a valid group name");
                    continue;
                }
                add_default_length(TokenType::Name, pos, start);
                continue;
            }
            if (cp_ == '(') {
                auto r = regexp_token();
                if (!r) return r.error();
                continue;
            }
            add_default(TokenType::Char);
        }
        // End has an empty value and its index equals the input length.
        add_default_length(TokenType::End, index_, index_);
        // Moves the list out, so a Tokenizer is good for one run.
        return std::move(tokens_);
    }

private:
    // Reads a group from just after its "(" to the matching ")". For "(\d+)" start is 1 and pos
    // ends at 5, so the length is 5 - 1 - 1 = 3 and the value is "\d+" without the parentheses.
    // Success may also mean that an InvalidChar token was added for the "(".
    Result<void> regexp_token() {
        std::size_t depth = 1, pos = next_, start = pos;
        bool failed = false;
        const char* why = "invalid regular expression group";
        while (pos < input_.size()) {
            seek_and_get_next(pos);
            if (!is_ascii_cp(cp_)) { failed = true; why = "a regular expression group holds a non-ASCII character"; break; }
            if (pos == start && cp_ == '?') { failed = true; why = "a regular expression group starts with '?'"; break; }
            if (cp_ == '\\') {
                if (pos == input_.size() - 1) { failed = true; why = "a regular expression group ends in '\\'"; break; }
                // Consumes the escaped character together with its backslash, so "\)" does not
                // close the group and "\(" does not deepen it.
                get_next();
                if (!is_ascii_cp(cp_)) { failed = true; why = "a regular expression group holds a non-ASCII character"; break; }
                pos = next_;
                continue;
            }
            if (cp_ == ')') {
                if (--depth == 0) { pos = next_; break; }
            } else if (cp_ == '(') {
                ++depth;
                if (pos == input_.size() - 1) { failed = true; why = "unbalanced '(' in a regular expression group"; break; }
                std::size_t temp = next_;
                get_next();
                if (cp_ != '?') { failed = true; why = "capturing groups inside a regular expression group must start with '(?'"; break; }
                // The "?" was only peeked at; stepping back lets the loop read it as ordinary
                // group content.
                next_ = temp;
            }
            pos = next_;
        }
        if (failed) {
            // Recovery resumes at start, directly after the "(", so the group's content is
            // tokenized again as plain pattern syntax.
            if (!error(start, index_)) return make_error(why);
            return {};
        }
        if (depth != 0) {
            if (!error(start, index_)) return make_error("unbalanced '(' in a regular expression group");
            return {};
        }
        std::size_t length = pos - start - 1;
        if (length == 0) {
            if (!error(start, index_)) return make_error("empty regular expression group '()'");
            return {};
        }
        add(TokenType::Regexp, pos, start, length);
        return {};
    }

    // Returns false when the policy is strict (the caller fails).
    bool error(std::size_t next_pos, std::size_t value_pos) {
        if (policy_ == TokenizePolicy::Strict) {
            error_text_ = "invalid pattern syntax";
            return false;
        }
        add_default_length(TokenType::InvalidChar, next_pos, value_pos);
        return true;
    }
    void get_next() { cp_ = input_[next_++]; }
    void seek_and_get_next(std::size_t i) { next_ = i; get_next(); }
    void add(TokenType type, std::size_t next_pos, std::size_t value_pos, std::size_t len) {
        // The token records index_ before it moves, so its index marks the leading ":", "(" or
        // backslash even where the value leaves that out.
        tokens_.push_back(Token{type, index_, std::u32string(input_.substr(value_pos, len))});
        index_ = next_pos;
    }
    void add_default_length(TokenType type, std::size_t next_pos, std::size_t value_pos) {
        add(type, next_pos, value_pos, next_pos - value_pos);
    }
    void add_default(TokenType type) { add_default_length(type, next_, index_); }

    std::u32string_view input_;
    TokenizePolicy policy_;
    std::vector<Token> tokens_;
    // index_ is where the current token starts, and next_ is the position get_next reads from.
    std::size_t index_ = 0, next_ = 0;
    char32_t cp_ = 0;
    std::string error_text_;
};

}  // namespace

Result<std::vector<Token>> tokenize(std::u32string_view input, TokenizePolicy policy) {
    return Tokenizer(input, policy).run();
}

}  // namespace veloria::url::pattern
