/*
 * Runs a table of pattern and label pairs through LabelGlob, compiling each pattern with create()
 * and comparing matches() with the expected answer, then checks that a malformed pattern is
 * refused at create().
 */
#include <gtest/gtest.h>

#include "url/label_glob.hpp"

using veloria::url::LabelGlob;

struct GlobCase {
    const char* pattern;
    const char* label;
    // Expected result for the whole label, case included: `main` matches neither `main2` nor
    // `Main`.
    bool match;
};

class LabelGlobCases : public testing::TestWithParam<GlobCase> {};

TEST_P(LabelGlobCases, Matches) {
    const auto& c = GetParam();
    auto glob = LabelGlob::create(c.pattern);
    // Must stop the case here, because the next check dereferences the result.
    ASSERT_TRUE(glob.ok()) << glob.error().message;
    EXPECT_EQ(glob->matches(c.label), c.match) << c.pattern << " vs " << c.label;
}

// A `]` right after `[` is a member, so `[]]x` matches `]x`. The literal before `a]x` is split
// because a hex escape swallows every following hex digit, and `\xA9a` would be read as one
// escape.
INSTANTIATE_TEST_SUITE_P(
    Table, LabelGlobCases,
    testing::Values(GlobCase{"main", "main", true}, GlobCase{"main", "main2", false},
                    GlobCase{"main", "mai", false}, GlobCase{"main", "Main", false},
                    GlobCase{"main", "", false}, GlobCase{"*", "", true},
                    GlobCase{"*", "anything", true}, GlobCase{"m*n", "main", true},
                    GlobCase{"m*n", "mainx", false}, GlobCase{"*-*", "a-b-c", true},
                    GlobCase{"ma?n", "main", true}, GlobCase{"ma?n", "man", false},
                    GlobCase{"[mn]ain", "nain", true}, GlobCase{"[!m]ain", "main", false},
                    GlobCase{"[!m]ain", "rain", true}, GlobCase{"[^m]ain", "rain", true},
                    GlobCase{"win[0-9]", "win7", true}, GlobCase{"win[0-9]", "winx", false},
                    GlobCase{"[]]x", "]x", true}, GlobCase{"a*b*c", "aXbYbZc", true},
                    GlobCase{"a*b*c", "aXbYbZ", false},
                    // Labels may hold Unicode letters: one `?` or class is one code point.
                    GlobCase{"main?", "main\xC3\xA9", true}, GlobCase{"???", "\xC5\xBE\xC3\xA1\xC5\x99", true},
                    GlobCase{"[\xC3\xA9" "a]x", "\xC3\xA9x", true}, GlobCase{"[!\xC3\xA9]x", "\xC3\xA9x", false},
                    GlobCase{"[\xC3\xA0-\xC3\xBF]", "\xC3\xA9", true}, GlobCase{"[\xC3\xA0-\xC3\xBF]", "a", false}));

TEST(LabelGlob, RejectsUnterminatedClass) {
    auto glob = LabelGlob::create("win[0-9");
    ASSERT_FALSE(glob.ok());
    // Pins one word only, so the rest of the message can change freely.
    EXPECT_NE(glob.error().message.find("unterminated"), std::string::npos);
}
