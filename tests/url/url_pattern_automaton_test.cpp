// The regexp automaton of URL patterns on its own: JavaScript's answers
// (checked with node's RegExp) for priorities, lazy and counted repetition,
// and assertions inside lookaheads, which look at the whole input.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "url/url_pattern_internal.hpp"

namespace {

using veloria::url::pattern::Automaton;
using Spans = std::vector<Automaton::Span>;

struct Case {
    const char* body;
    std::vector<int> reported;
    const char* input;
    std::optional<Spans> expected;  // nullopt: no match
};

Automaton::Span span(std::size_t begin, std::size_t end) { return std::pair{begin, end}; }

class AutomatonCases : public testing::TestWithParam<Case> {};

TEST_P(AutomatonCases, MatchesLikeJavaScript) {
    const Case& c = GetParam();
    auto automaton = Automaton::compile(c.body, c.reported);
    ASSERT_TRUE(automaton.ok()) << c.body << ": " << automaton.error().message;
    EXPECT_EQ(automaton->match(c.input), c.expected) << c.body << " on " << c.input;
    EXPECT_EQ(automaton->matches(c.input), c.expected.has_value()) << c.body << " on " << c.input;
}

INSTANTIATE_TEST_SUITE_P(
    Table, AutomatonCases,
    testing::Values(
        // The first alternative that lets the whole input match wins.
        Case{"(a|ab)(c|bcd)(d*)", {1, 2, 3}, "abcd", Spans{span(0, 1), span(1, 4), span(4, 4)}},
        Case{"([^/]+?)([^/]+?)", {1, 2}, "xyz", Spans{span(0, 1), span(1, 3)}},
        Case{"(a{2,}?)(a*)", {1, 2}, "aaaa", Spans{span(0, 2), span(2, 4)}},
        Case{"a{2,3}", {}, "aaaa", std::nullopt},
        Case{"a{2,3}", {}, "aaa", Spans{}},
        // A group left out is undefined; a repeated one keeps its last round.
        Case{"(a)?b", {1}, "b", Spans{std::nullopt}},
        Case{"((a)|b)+", {1}, "ab", Spans{span(1, 2)}},
        Case{"(\\x2F)[^\\x00-\\x7F]?", {1}, "/", Spans{span(0, 1)}},
        // Lookaheads, nested ones, and assertions inside them.
        Case{"(?!ab)[a-z]+", {}, "ab", std::nullopt},
        Case{"(?!ab)[a-z]+", {}, "ac", Spans{}},
        Case{"(?=a(?!b))[a-z]+", {}, "ab", std::nullopt},
        Case{"(?=a(?!b))[a-z]+", {}, "ac", Spans{}},
        Case{"b(?=^a)a", {}, "ba", std::nullopt},
        Case{"(?=^a)a", {}, "a", Spans{}},
        Case{"a(?=\\b)b", {}, "ab", std::nullopt},
        Case{"a(?=\\B)b", {}, "ab", Spans{}},
        Case{"(x(?=y$))y", {1}, "xy", Spans{span(0, 1)}}));

// What backtracking engines take exponential time over runs in linear time.
TEST(Automaton, LongInputs) {
    const std::string input(200000, 'a');
    auto ambiguous = Automaton::compile("(?:a|aa)*b", {});
    ASSERT_TRUE(ambiguous.ok());
    EXPECT_FALSE(ambiguous->matches(input));
    auto groups = Automaton::compile("((?:a|aa)+?)(a*)", {1, 2});
    ASSERT_TRUE(groups.ok());
    EXPECT_EQ(groups->match(input), (Spans{span(0, 1), span(1, input.size())}));
    auto look = Automaton::compile("(?:(?=a*$)a)+", {});
    ASSERT_TRUE(look.ok());
    EXPECT_TRUE(look->matches(input));
    EXPECT_FALSE(look->matches(input + "b"));
}

TEST(Automaton, RefusesWhatItCannotRun) {
    for (const char* body : {"(?:a{1000}){1000}", "a{100001}", "(a", "a)", "[a", "a**", "^*", "(?=a)*", "(?<a>b)",
                             "\\p{L}", "\\1", "."}) {
        EXPECT_FALSE(Automaton::compile(body, {}).ok()) << body;
    }
}

}  // namespace
