// Differential check of the URL Pattern regexp automaton against the
// std::regex matcher it replaced: a random pattern string becomes the regexp a
// component runs; both engines must accept or refuse it alike and give every
// input the same answer and the same spans for the named groups, and the
// automaton's match without groups must agree with its match with them.
//
// Input: the first byte picks the component options (bits 0-1: none,
// hostname, pathname; bit 2: ignore case), the rest of the first line is the
// pattern string, each further line an input (bytes folded to ASCII, as
// canonical component values are).
//
// Not compared: regexps the automaton refuses for their size or a repetition
// count over its limit, or std::regex for its own resource limits (each
// engine's limit is its own; std::regex wraps a count that overflows), and automata
// of more than kMaxCompared instructions, whose std::regex takes seconds to
// build and run under the sanitizers (large repetition counts). Nor regexps
// with "^", "\b" or "\B" inside a lookahead: std::regex runs a lookahead as
// a match of its own that starts where the lookahead stands, so there "^"
// holds and "\b" sees no character before it; JavaScript, and the
// automaton, look at the whole input (url_pattern_automaton_test pins that).
#include <string>
#include <vector>

#include "fuzz_input.hpp"
#include "regexp_reference.hpp"
#include "url/url_pattern_internal.hpp"

namespace {

namespace pattern = veloria::url::pattern;
using veloria::fuzz::require;

constexpr std::size_t kMaxCompared = 1000;

// Whether the regexp body has an anchor or word-boundary assertion inside a
// lookahead.
bool asserts_inside_lookahead(std::string_view body) {
    std::vector<bool> looks;  // per open group: is it a lookahead
    int inside = 0;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c == '\\') {
            if (i + 1 < body.size() && (body[i + 1] == 'b' || body[i + 1] == 'B') && inside > 0) return true;
            ++i;
        } else if (c == '[') {
            for (++i; i < body.size() && body[i] != ']'; ++i)
                if (body[i] == '\\') ++i;
        } else if (c == '(') {
            const bool look = body.substr(i + 1, 2) == "?=" || body.substr(i + 1, 2) == "?!";
            looks.push_back(look);
            inside += look;
        } else if (c == ')' && !looks.empty()) {
            inside -= looks.back();
            looks.pop_back();
        } else if (c == '^' && inside > 0) {
            return true;
        }
    }
    return false;
}

pattern::Options options_from(std::uint8_t selector) {
    pattern::Options o = (selector & 3) == 1   ? pattern::kHostnameOptions
                         : (selector & 3) >= 2 ? pattern::kPathnameOptions
                                               : pattern::kDefaultOptions;
    o.ignore_case = (selector & 4) != 0;
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const pattern::Options options = options_from(data[0]);
    veloria::fuzz::FuzzInput in(data + 1, size - 1);
    const std::string_view text = in.line();

    const pattern::EncodingCallback identity = [](std::string_view s) -> veloria::Result<std::string> {
        return std::string(s);
    };
    auto parts = pattern::parse_pattern_string(text, options, identity);
    if (!parts) return 0;
    auto regexp = pattern::component_regexp(parts.value(), options, text);
    if (!regexp) return 0;

    auto automaton = pattern::Automaton::compile(regexp->body, regexp->group_index);
    if (automaton && automaton->size() > kMaxCompared) return 0;
    if (asserts_inside_lookahead(regexp->body)) return 0;
    std::optional<veloria::fuzz::ReferenceRegexp> reference;
    try {
        reference.emplace(regexp->body);
    } catch (const std::regex_error& e) {
        if (e.code() == std::regex_constants::error_space ||
            e.code() == std::regex_constants::error_complexity)
            return 0;
    }
    if (!automaton && (automaton.error().message.find("too many states") != std::string::npos ||
                       automaton.error().message.find("count too large") != std::string::npos))
        return 0;
    require(automaton.ok() == reference.has_value());
    if (!automaton) return 0;

    for (int count = 0; count < 16; ++count) {
        const std::string_view line = in.line();
        std::string input(line);
        for (char& c : input) c = static_cast<char>(c & 0x7F);
        const auto ours = automaton->match(input);
        const auto theirs = reference->match(input, regexp->group_index);
        require(ours == theirs);
        require(automaton->matches(input) == ours.has_value());
        if (in.rest().empty()) break;
    }
    return 0;
}
