// Pieces of the URL Pattern implementation shared between its translation
// units; not part of the library's API.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/result.hpp"
#include "url/url_pattern.hpp"

namespace veloria::url::pattern {

// ---- code points -----------------------------------------------------------

// Decodes UTF-8; ill-formed sequences become U+FFFD, as a USVString would.
std::u32string to_code_points(std::string_view utf8);
std::string to_utf8(std::u32string_view code_points);
bool is_ascii(std::string_view text);

// Unicode ID_Start / ID_Continue (generated from the Unicode data files).
bool is_id_start(char32_t c);
bool is_id_continue(char32_t c);

// ---- tokenizer -------------------------------------------------------------

enum class TokenType { Open, Close, Regexp, Name, Char, EscapedChar, OtherModifier, Asterisk, End,
                       InvalidChar };
enum class TokenizePolicy { Strict, Lenient };

struct Token {
    TokenType type;
    std::size_t index;     // code point index into the input
    std::u32string value;
};

Result<std::vector<Token>> tokenize(std::u32string_view input, TokenizePolicy policy);
bool is_valid_name_code_point(char32_t c, bool first);

// ---- part lists ------------------------------------------------------------

enum class PartType { FixedText, Regexp, SegmentWildcard, FullWildcard };
enum class PartModifier { None, Optional, ZeroOrMore, OneOrMore };

struct Part {
    PartType type = PartType::FixedText;
    std::string value;  // fixed text, or the custom regexp (UTF-8)
    PartModifier modifier = PartModifier::None;
    std::string name, prefix, suffix;
};

struct Options {
    char delimiter = 0;  // 0: none
    char prefix = 0;     // 0: none
    bool ignore_case = false;
};

inline constexpr Options kDefaultOptions{};
inline constexpr Options kHostnameOptions{'.', 0, false};
inline constexpr Options kPathnameOptions{'/', '/', false};

using EncodingCallback = std::function<Result<std::string>(std::string_view)>;

// The segment wildcard regexp in the standard's (JavaScript) spelling.
std::string segment_wildcard_regexp(const Options& options);
inline constexpr std::string_view kFullWildcardRegexp = ".*";

Result<std::vector<Part>> parse_pattern_string(std::string_view input, const Options& options,
                                               const EncodingCallback& encode);
std::string generate_pattern_string(const std::vector<Part>& parts, const Options& options);
std::string escape_pattern_string(std::string_view input);

// ---- regular expressions ---------------------------------------------------

// A JavaScript regexp body (compiled with the `v` flag, plus `i` when
// ignore_case) translated into the dialect Automaton reads, which behaves the
// same on ASCII input. Fails for whatever cannot be translated faithfully.
struct TranslatedRegexp {
    std::string body;
    int capture_groups = 0;  // capturing groups the body adds
    bool nullable = false;   // can match the empty string
};
Result<TranslatedRegexp> translate_regexp(std::string_view js_body, bool ignore_case);

// An atom of that dialect matching exactly the ASCII bytes for which `keep`
// is true.
std::string ascii_class(const std::function<bool(unsigned char)>& keep);

// A regexp of the dialect the component builds: literal bytes, "\xHH",
// byte classes, groups ("(", "(?:"), lookaheads, "^", "$", "\b", "\B",
// alternation and greedy or lazy quantifiers. It matches a whole input in
// time linear in the input's length, with the group spans a backtracking
// JavaScript engine gives.
class Automaton {
public:
    struct Program;
    using Span = std::optional<std::pair<std::size_t, std::size_t>>;  // [begin, end)

    // `reported` lists the capturing groups (numbered from 1 in the order of
    // their opening parenthesis) whose spans match() returns, in that order.
    static Result<Automaton> compile(std::string_view body, const std::vector<int>& reported);

    bool matches(std::string_view input) const;
    std::optional<std::vector<Span>> match(std::string_view input) const;
    std::size_t size() const;  // instructions

    Automaton();
    Automaton(Automaton&&) noexcept;
    Automaton& operator=(Automaton&&) noexcept;
    ~Automaton();

private:
    std::shared_ptr<const Program> program_;
};

// The regexp the component runs (when it needs one) and the group of each
// name in it.
struct ComponentRegexp {
    std::string body;
    std::vector<int> group_index;
};
Result<ComponentRegexp> component_regexp(const std::vector<Part>& parts, const Options& options,
                                         std::string_view input);

// ---- compiled components ---------------------------------------------------

class Component {
public:
    static Result<Component> compile(std::string_view input, const EncodingCallback& encode,
                                     const Options& options);

    const std::string& pattern_string() const { return pattern_string_; }
    const std::vector<std::string>& group_names() const { return group_names_; }
    bool has_regexp_groups() const { return has_regexp_groups_; }

    // Group values in name order when `input` matches, else nullopt.
    std::optional<std::vector<std::optional<std::string>>> match(std::string_view input) const;
    bool matches(std::string_view input) const;  // match() without the groups
    bool matches_special_scheme() const;

    Component();  // a placeholder until assigned a compiled one
    Component(Component&&) noexcept;
    Component& operator=(Component&&) noexcept;
    ~Component();

private:
    struct Matcher;
    std::string pattern_string_;
    std::vector<std::string> group_names_;
    bool has_regexp_groups_ = false;
    std::unique_ptr<Matcher> matcher_;
};

// ---- canonicalisation and init processing ----------------------------------

Result<std::string> canonicalize_protocol(std::string_view value);
Result<std::string> canonicalize_username(std::string_view value);
Result<std::string> canonicalize_password(std::string_view value);
Result<std::string> canonicalize_hostname(std::string_view value,
                                          std::optional<std::string_view> protocol = std::nullopt);
Result<std::string> canonicalize_ipv6_hostname(std::string_view value);
Result<std::string> canonicalize_port(std::string_view value,
                                      std::optional<std::string_view> protocol = std::nullopt);
Result<std::string> canonicalize_pathname(std::string_view value);
Result<std::string> canonicalize_opaque_pathname(std::string_view value);
Result<std::string> canonicalize_search(std::string_view value);
Result<std::string> canonicalize_hash(std::string_view value);

enum class InitType { Pattern, Url };

// "process a URLPatternInit"; `defaults` seeds the result (all absent or all
// empty strings).
Result<UrlPatternInit> process_init(const UrlPatternInit& init, InitType type,
                                    const UrlPatternInit& defaults);

// "parse a constructor string".
Result<UrlPatternInit> parse_constructor_string(std::string_view input);

bool hostname_pattern_is_ipv6(std::string_view input);

}  // namespace veloria::url::pattern
