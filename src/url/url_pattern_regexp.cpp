// Translates the custom regexp groups of a pattern (JavaScript syntax, `v`
// flag) into std::regex ECMAScript syntax. Component inputs reaching a regexp
// are always ASCII (canonicalisation percent-encodes or punycodes the rest), so
// every character class is resolved here into an explicit set of ASCII bytes:
// that keeps Unicode-set semantics (nested classes, `--`, `&&`) and case
// folding exact, and independent of std::regex's locale handling.
#include <bitset>
#include <set>

#include "url/url_pattern_internal.hpp"

namespace veloria::url::pattern {

// Adjacent members are joined into ranges, so the ten digits give [\x30-\x39] and a lone 'a' gives
// \x61. Writing every byte in hex means that ']', '^' or '-' need no quoting of their own.
std::string ascii_class(const std::function<bool(unsigned char)>& keep) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    auto hex = [](std::string& out, unsigned char b) {
        out += "\\x";
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 15]);
    };
    bool in[128];
    int members = 0, only = 0;
    for (int b = 0; b < 128; ++b)
        if ((in[b] = keep(static_cast<unsigned char>(b)))) ++members, only = b;
    // A single byte is written as an escape: every bracket makes std::regex
    // build a 256-entry lookup through the locale, the bulk of compile time.
    if (members == 1) {
        std::string single;
        hex(single, static_cast<unsigned char>(only));
        return single;
    }
    std::string out = "[";
    bool any = false;
    for (int b = 0; b < 128;) {
        if (!in[b]) {
            ++b;
            continue;
        }
        int e = b;
        while (e + 1 < 128 && in[e + 1]) ++e;
        hex(out, static_cast<unsigned char>(b));
        if (e > b) {
            out.push_back('-');
            hex(out, static_cast<unsigned char>(e));
        }
        any = true;
        b = e + 1;
    }
    // Nothing ASCII: match only a non-ASCII byte, which inputs never hold.
    if (!any) return "[^\\x00-\\x7F]";
    out += "]";
    return out;
}

namespace {

// The two non-ASCII characters that case folding maps to an ASCII letter: U+212A to 'k' and U+017F
// to 's'.
constexpr char32_t kKelvin = 0x212A;
constexpr char32_t kLongS = 0x17F;

// The range check comes first because the cast drops high bits: U+0124 would otherwise turn into
// '$'.
bool is_syntax_character(char32_t c) {
    return c < 0x80 && std::string_view("^$\\.*+?()[]{}|").find(static_cast<char>(c)) !=
                           std::string_view::npos;
}
bool is_hex(char32_t c) {
    return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}
int hex_value(char32_t c) { return c <= '9' ? int(c - '0') : int((c | 0x20) - 'a' + 10); }

// Recursive descent over the code points, good for one run. Each grammar method reads at i_, moves
// it past what it accepted and appends the translation to out_; the first error is passed straight
// up and the partial output is dropped. The nullable flag travels up the same way, so that
// quantifier can refuse to repeat something that matches empty.
class Translator {
public:
    Translator(std::u32string_view src, bool ignore_case) : s_(src), icase_(ignore_case) {}

    Result<TranslatedRegexp> run() {
        auto nullable = disjunction();
        if (!nullable) return nullable.error();
        // disjunction stops at the end or at a ')' it did not open, so input left over, as in a)b,
        // means a stray parenthesis.
        if (i_ != s_.size()) return fail("unbalanced ')'");
        return TranslatedRegexp{std::move(out_), groups_, nullable.value()};
    }

private:
    using Set = std::bitset<128>;  // members in canonical (case-folded) form

    Error fail(std::string why) {
        return make_error("unsupported or invalid regular expression: " + why);
    }
    bool at_end() const { return i_ >= s_.size(); }
    // Past the end this gives 0xFFFFFFFF, which equals no character, so callers can compare
    // without checking bounds first.
    char32_t peek(std::size_t ahead = 0) const {
        return i_ + ahead < s_.size() ? s_[i_ + ahead] : char32_t(-1);
    }

    // ---- sets in canonical space -----------------------------------------
    char32_t canon(char32_t c) const {
        // Applying this twice gives the same as once, which lets domain pick the canonical
        // characters as those that map to themselves.
        if (!icase_) return c;
        if (c >= 'A' && c <= 'Z') return c + 32;
        if (c == kKelvin) return 'k';
        if (c == kLongS) return 's';
        return c;
    }
    // What complements are taken against. When ignoring case it leaves out 'A' to 'Z', so 102
    // characters remain and no negated set holds a bit for an upper-case letter.
    Set domain() const {
        Set d;
        for (char32_t c = 0; c < 128; ++c)
            if (canon(c) == c) d.set(c);
        return d;
    }
    // A character without an ASCII form gives the empty set, which ascii_class turns into a class
    // that no ASCII input matches.
    Set single(char32_t c) const {
        Set r;
        char32_t k = canon(c);
        if (k < 128) r.set(k);
        return r;
    }
    // The loop stops at 128 however large hi is, so the two non-ASCII characters that fold to
    // ASCII are checked separately: ignoring case, U+0100 to U+0200 yields just 's'.
    Set range(char32_t lo, char32_t hi) const {
        Set r;
        for (char32_t c = lo; c <= hi && c < 128; ++c) r.set(canon(c));
        if (icase_) {
            if (lo <= kLongS && kLongS <= hi) r.set('s');
            if (lo <= kKelvin && kKelvin <= hi) r.set('k');
        }
        return r;
    }
    // Callers pass only the letters dDsSwW; whatever is not d or s is handled as w. For an
    // upper-case letter the complement is taken after folding, so \W ignoring case leaves out both
    // cases of every ASCII letter.
    Set class_escape(char32_t e) const {
        Set r;
        char32_t lower = e | 0x20;
        for (char32_t c = 0; c < 128; ++c) {
            bool in = lower == 'd'   ? (c >= '0' && c <= '9')
                      : lower == 's' ? (c == ' ' || (c >= 9 && c <= 13))
                                     : ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') ||
                                           (c >= '0' && c <= '9') || c == '_';
            if (in) r.set(canon(c));
        }
        if (e != lower) r = domain() & ~r;
        return r;
    }
    // Undoes the folding: a byte belongs if its canonical form does, so a set holding 'k' becomes
    // [\x4B\x6B] when ignoring case, and the output needs no case flag. The index stays below 128
    // because canon maps ASCII to ASCII.
    std::string emit(const Set& set) const {
        return ascii_class([&](unsigned char b) { return set.test(canon(b)); });
    }

    // ---- grammar ---------------------------------------------------------
    // Each returns whether what it parsed can match the empty string.
    Result<bool> disjunction() {
        // One nullable branch is enough: a| can match empty. A closing ')' is left for group_body
        // to consume.
        bool nullable = false;
        for (;;) {
            auto r = alternative();
            if (!r) return r;
            nullable = nullable || r.value();
            if (peek() != '|') return nullable;
            ++i_;
            out_ += "|";
        }
    }

    Result<bool> alternative() {
        // True to begin with because an empty alternative matches empty; a single term that must
        // consume a character, like b in a*b, makes it false.
        bool nullable = true;
        while (!at_end() && peek() != '|' && peek() != ')') {
            auto r = term();
            if (!r) return r;
            nullable = nullable && r.value();
        }
        return nullable;
    }

    // For assertions, which consume nothing and so count as nullable. A quantifier after one is an
    // error, as in ^*.
    Result<bool> zero_width() {
        if (auto r = no_quantifier(); !r) return r.error();
        return true;
    }

    Result<bool> term() {
        char32_t c = peek();
        if (c == '^' || c == '$') {
            ++i_;
            out_ += static_cast<char>(c);
            return zero_width();
        }
        // Tested ahead of the general escapes: outside a class \b is a word boundary, inside one
        // character_escape reads it as backspace.
        if (c == '\\' && (peek(1) == 'b' || peek(1) == 'B')) {
            out_ += peek(1) == 'b' ? "\\b" : "\\B";
            i_ += 2;
            return zero_width();
        }
        if (c == '(') {
            if (peek(1) == '?') {
                char32_t k = peek(2);
                if (k == '=' || k == '!') {
                    i_ += 3;
                    out_ += k == '=' ? "(?=" : "(?!";
                    // The body's own nullability is dropped, since a lookahead consumes nothing
                    // whatever it contains.
                    if (auto r = group_body(); !r) return r.error();
                    return zero_width();
                }
                if (k == ':') {
                    i_ += 3;
                    out_ += "(?:";
                    auto r = group_body();
                    if (!r) return r;
                    return quantifier(r.value());
                }
                // Has to come before the named group test, which would take '=' or '!' for the
                // start of a name.
                if (k == '<' && (peek(3) == '=' || peek(3) == '!'))
                    return fail("lookbehind is not supported");
                if (k == '<') {
                    i_ += 3;
                    if (auto r = group_name(); !r) return r.error();
                    // std::regex has no named groups, so the name is checked and dropped and the
                    // group becomes a plain numbered one.
                    out_ += "(";
                    ++groups_;
                    auto r = group_body();
                    if (!r) return r;
                    return quantifier(r.value());
                }
                return fail("unknown group kind");
            }
            ++i_;
            out_ += "(";
            ++groups_;
            auto r = group_body();
            if (!r) return r;
            return quantifier(r.value());
        }
        if (c == '.') {
            ++i_;
            // Leaves [\x00-\x09\x0B-\x0C\x0E-\x7F]. The line terminators U+2028 and U+2029 need no
            // handling because the sets hold ASCII only.
            Set s = domain();
            s.reset('\n');
            s.reset('\r');
            out_ += emit(s);
            return quantifier();
        }
        if (c == '[') {
            ++i_;
            auto set = class_body();
            if (!set) return set.error();
            out_ += emit(set.value());
            return quantifier();
        }
        if (c == '\\') {
            ++i_;
            if (at_end()) return fail("'\\' at end");
            char32_t e = peek();
            if (std::u32string_view(U"dDsSwW").find(e) != std::u32string_view::npos) {
                ++i_;
                out_ += emit(class_escape(e));
                return quantifier();
            }
            if (e == 'p' || e == 'P') return fail("Unicode property escapes are not supported");
            if (e == 'k' || (e >= '1' && e <= '9')) return fail("backreferences are not supported");
            auto ch = character_escape(false);
            if (!ch) return ch.error();
            out_ += emit(single(ch.value()));
            return quantifier();
        }
        if (c == '*' || c == '+' || c == '?' || c == '{') return fail("nothing to repeat");
        if (c == '}' || c == ']') return fail("lone '}' or ']'");
        ++i_;
        // Literals go through a set as well, so ignoring case a becomes [\x41\x61].
        out_ += emit(single(c));
        return quantifier();
    }

    // The caller has already passed the opening parenthesis and written its form to out_; only the
    // closing one is handled here.
    Result<bool> group_body() {
        auto r = disjunction();
        if (!r) return r;
        if (peek() != ')') return fail("missing ')'");
        ++i_;
        out_ += ")";
        return r;
    }

    // Starts after '<' and consumes the '>'. Names are kept for the whole pattern only to find
    // duplicates, so reusing one in another alternative is refused too.
    Result<void> group_name() {
        std::u32string name;
        bool first = true;
        while (!at_end() && peek() != '>') {
            char32_t c = peek();
            if (!is_valid_name_code_point(c, first)) return fail("invalid group name");
            name.push_back(c);
            first = false;
            ++i_;
        }
        if (at_end() || name.empty()) return fail("invalid group name");
        ++i_;
        if (!names_.insert(name).second) return fail("duplicate group name");
        return {};
    }

    Result<void> no_quantifier() {
        char32_t c = peek();
        if (c == '*' || c == '+' || c == '?') return fail("nothing to repeat");
        if (c == '{' && parse_braces(false)) return fail("nothing to repeat");
        return {};
    }

    // Parses "{n}", "{n,}" or "{n,m}" at the cursor; advances and appends when
    // `consume`.
    bool parse_braces(bool consume) {
        // A lower bound is required, so {,3} is not a quantifier. The comma is recorded apart from
        // the bounds because {2} and {2,} both leave hi empty.
        std::size_t j = i_ + 1;
        auto digits = [&](std::string& into) {
            while (j < s_.size() && s_[j] >= '0' && s_[j] <= '9') into.push_back(char(s_[j++]));
        };
        std::string lo, hi;
        digits(lo);
        if (lo.empty()) return false;
        bool comma = false;
        if (j < s_.size() && s_[j] == ',') {
            comma = true;
            ++j;
            digits(hi);
        }
        if (j >= s_.size() || s_[j] != '}') return false;
        if (consume) {
            brace_lo_ = lo;
            brace_hi_ = hi;
            brace_comma_ = comma;
            i_ = j + 1;
        }
        return true;
    }

    // After an atom; `nullable` says whether the atom can match empty.
    Result<bool> quantifier(bool nullable = false) {
        char32_t c = peek();
        bool min_zero = false, exactly_one = false;
        if (c == '*' || c == '+' || c == '?') {
            ++i_;
            out_ += static_cast<char>(c);
            min_zero = c != '+';
        } else if (c == '{') {
            if (!parse_braces(true)) return fail("incomplete quantifier");
            // Ten or more digits count as 1000000000, which is above any nine-digit value and
            // keeps std::stoull from overflowing.
            auto value = [](const std::string& d) {
                return d.size() > 9 ? 1000000000ull : std::stoull(d);
            };
            if (brace_comma_ && !brace_hi_.empty() && value(brace_lo_) > value(brace_hi_))
                return fail("numbers out of order in quantifier");
            out_ += "{" + brace_lo_ + (brace_comma_ ? "," : "") + brace_hi_ + "}";
            min_zero = value(brace_lo_) == 0;
            // {1} and {1,1} repeat nothing, so they are allowed after a nullable atom: (a*){1}
            // passes, (a*){2} is refused.
            exactly_one = value(brace_lo_) == 1 && (!brace_comma_ || (!brace_hi_.empty() && value(brace_hi_) == 1));
        } else {
            return nullable;
        }
        // JavaScript rejects a repetition that matches empty; std::regex
        // accepts it and would report different groups.
        if (nullable && !exactly_one)
            return fail("a repeated group that can match the empty string is not supported");
        if (peek() == '?') {
            ++i_;
            out_ += "?";
        }
        // A second quantifier such as a** or a{2}{3} is refused; a lazy '?' has already been
        // consumed above.
        char32_t n = peek();
        if (n == '*' || n == '+' || n == '?' || (n == '{' && parse_braces(false)))
            return fail("nothing to repeat");
        // a? is nullable through its zero minimum, which is what makes an enclosing (a?)+ fail.
        return nullable || min_zero;
    }

    // After the '\\'. `in_class` admits the class-only escapes.
    Result<char32_t> character_escape(bool in_class) {
        // The escape letter is consumed before the switch, so peek in the cases sees the character
        // after it. Callers have already checked that the letter exists.
        char32_t e = peek();
        ++i_;
        switch (e) {
            case 'f': return char32_t('\f');
            case 'n': return char32_t('\n');
            case 'r': return char32_t('\r');
            case 't': return char32_t('\t');
            case 'v': return char32_t('\v');
            case 'c': {
                char32_t l = peek();
                if (((l | 0x20) >= 'a' && (l | 0x20) <= 'z')) {
                    ++i_;
                    // 'J' is 74 and 'j' is 106; both leave 10, the line feed.
                    return char32_t(l % 32);
                }
                return fail("invalid control escape");
            }
            case '0':
                if (peek() >= '0' && peek() <= '9') return fail("invalid decimal escape");
                return char32_t(0);
            case 'x': {
                if (!is_hex(peek()) || !is_hex(peek(1))) return fail("invalid \\x escape");
                char32_t v = char32_t(hex_value(peek()) * 16 + hex_value(peek(1)));
                i_ += 2;
                return v;
            }
            case 'u': return unicode_escape();
            default: break;
        }
        // Outside a class only syntax characters and '/' may stand for themselves after a
        // backslash; a class also takes punctuation such as \- and \&.
        if (is_syntax_character(e) || e == '/') return e;
        if (in_class) {
            if (e == 'b') return char32_t(8);
            if (e < 0x80 && std::string_view("&-!#%,:;<=>@`~").find(char(e)) != std::string_view::npos)
                return e;
        }
        return fail("invalid escape");
    }

    Result<char32_t> unicode_escape() {
        if (peek() == '{') {
            std::size_t j = i_ + 1;
            char32_t v = 0;
            while (j < s_.size() && is_hex(s_[j])) {
                v = v * 16 + hex_value(s_[j++]);
                // Checked after each digit, so v can never grow far enough to overflow.
                if (v > 0x10FFFF) return fail("code point out of range");
            }
            if (j == i_ + 1 || j >= s_.size() || s_[j] != '}') return fail("invalid \\u{} escape");
            i_ = j + 1;
            return v;
        }
        auto four = [&](std::size_t at, char32_t& v) {
            if (at + 4 > s_.size()) return false;
            v = 0;
            for (std::size_t k = at; k < at + 4; ++k) {
                if (!is_hex(s_[k])) return false;
                v = v * 16 + hex_value(s_[k]);
            }
            return true;
        };
        char32_t v;
        if (!four(i_, v)) return fail("invalid \\u escape");
        i_ += 4;
        char32_t low;
        if (v >= 0xD800 && v <= 0xDBFF && peek() == '\\' && peek(1) == 'u' && four(i_ + 2, low) &&
            low >= 0xDC00 && low <= 0xDFFF) {
            i_ += 6;
            v = 0x10000 + ((v - 0xD800) << 10) + (low - 0xDC00);
        }
        return v;
    }

    // ---- classes (Unicode-sets mode) -------------------------------------
    struct Operand {
        // Members are folded, while character keeps the original. Range ends must be compared
        // unfolded: ignoring case, Z-a is in order as 90 to 97, but folding 'Z' to 122 would
        // reverse it.
        Set set;
        std::optional<char32_t> character;  // set when it was a single character
    };

    bool is_double_punctuator(std::size_t at) const {
        if (at + 1 >= s_.size() || s_[at] != s_[at + 1]) return false;
        char32_t c = s_[at];
        return c < 0x80 &&
               std::string_view("&!#$%*+,.:;<=>?@^`~").find(char(c)) != std::string_view::npos;
    }

    // After '['; consumes through the matching ']'.
    Result<Set> class_body() {
        // The operator after the first operand fixes the kind for the whole bracket: intersection,
        // subtraction or union. [[a-z]--[aeiou]] starts with 26 letters and ends with 21. Negation
        // is applied last, to the finished result.
        bool negate = false;
        if (peek() == '^') {
            negate = true;
            ++i_;
        }
        Set result;
        // [] matches nothing and [^] the whole domain; segment_wildcard_regexp produces the latter
        // when there is no delimiter.
        if (peek() == ']') {
            ++i_;
            return negate ? domain() : result;
        }
        auto first = class_operand();
        if (!first) return first.error();
        if (peek() == '&' && peek(1) == '&') {
            result = first->set;
            while (peek() == '&' && peek(1) == '&') {
                i_ += 2;
                if (peek() == '&') return fail("invalid set operation");
                auto next = class_operand();
                if (!next) return next.error();
                result &= next->set;
            }
        } else if (peek() == '-' && peek(1) == '-') {
            result = first->set;
            while (peek() == '-' && peek(1) == '-') {
                i_ += 2;
                auto next = class_operand();
                if (!next) return next.error();
                result &= ~next->set;
            }
        } else {
            Operand current = std::move(first.value());
            for (;;) {
                // current is held back until it is clear whether a '-' makes it the start of a
                // range. After a nested class or \d there is no character, so the '-' goes to
                // class_operand and is refused. The same happens in [a-c-e], as a range end is not
                // reused as a start.
                if (peek() == '-' && peek(1) != '-' && current.character) {
                    ++i_;
                    auto hi = class_operand();
                    if (!hi) return hi.error();
                    if (!hi->character) return fail("invalid class range");
                    if (*current.character > *hi->character) return fail("class range out of order");
                    result |= range(*current.character, *hi->character);
                } else {
                    result |= current.set;
                }
                if (peek() == ']' || at_end()) break;
                if ((peek() == '&' && peek(1) == '&') || (peek() == '-' && peek(1) == '-'))
                    return fail("mixed set operations need nested classes");
                auto next = class_operand();
                if (!next) return next.error();
                current = std::move(next.value());
            }
        }
        if (peek() != ']') return fail("unterminated character class");
        ++i_;
        if (negate) result = domain() & ~result;
        return result;
    }

    Result<Operand> class_operand() {
        if (at_end()) return fail("unterminated character class");
        char32_t c = peek();
        if (c == '[') {
            ++i_;
            auto nested = class_body();
            if (!nested) return nested.error();
            return Operand{nested.value(), std::nullopt};
        }
        if (c == '\\') {
            ++i_;
            if (at_end()) return fail("'\\' at end");
            char32_t e = peek();
            if (std::u32string_view(U"dDsSwW").find(e) != std::u32string_view::npos) {
                ++i_;
                return Operand{class_escape(e), std::nullopt};
            }
            if (e == 'p' || e == 'P') return fail("Unicode property escapes are not supported");
            if (e == 'q') return fail("class string disjunctions are not supported");
            auto ch = character_escape(true);
            if (!ch) return ch.error();
            return Operand{single(ch.value()), ch.value()};
        }
        if (is_double_punctuator(i_)) return fail("reserved double punctuator in class");
        // A literal '-' has to be written \- even at the edge of the class, so [-a] is refused.
        if (c < 0x80 && std::string_view("()[]{}/-|").find(char(c)) != std::string_view::npos)
            return fail("unescaped syntax character in class");
        ++i_;
        return Operand{single(c), c};
    }

    // A view: the code points have to outlive the translator.
    std::u32string_view s_;
    bool icase_;
    std::size_t i_ = 0;
    std::string out_;
    int groups_ = 0;
    std::set<std::u32string> names_;
    // Bounds of the last quantifier consumed; quantifier reads them right after
    // parse_braces(true).
    std::string brace_lo_, brace_hi_;
    bool brace_comma_ = false;
};

}  // namespace

// cps is a named local so the view inside Translator stays valid through run. Case is settled in
// the emitted classes, which list both cases.
Result<TranslatedRegexp> translate_regexp(std::string_view js_body, bool ignore_case) {
    auto cps = to_code_points(js_body);
    return Translator(cps, ignore_case).run();
}

}  // namespace veloria::url::pattern
