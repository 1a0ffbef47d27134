// What the web-platform-tests data does not cover: the regular-expression
// translation (what must work, and what must be refused rather than match
// differently), hasRegExpGroups, and inputs the matcher refuses.
#include <gtest/gtest.h>

#include <string>

#include "url/url.hpp"
#include "url/url_pattern.hpp"

namespace {

namespace url = veloria::url;
using url::UrlPattern;
using url::UrlPatternInit;

UrlPatternInit pathname(std::string p) {
    UrlPatternInit init;
    init.pathname = std::move(p);
    return init;
}

struct RegexpCase {
    const char* pattern;  // pathname pattern
    bool ignore_case;
    const char* input;    // pathname input; nullptr when construction must fail
    const char* group;    // value of group "g" on a match; nullptr for no match
};

std::ostream& operator<<(std::ostream& os, const RegexpCase& c) {
    return os << c.pattern << (c.ignore_case ? " (i)" : "") << " vs " << (c.input ? c.input : "-");
}

class RegexpGroups : public testing::TestWithParam<RegexpCase> {};

TEST_P(RegexpGroups, MatchLikeJavaScriptOrRefuse) {
    const auto& c = GetParam();
    auto p = UrlPattern::create(pathname(c.pattern), {c.ignore_case});
    if (!c.input) {
        EXPECT_FALSE(p.ok()) << "should be refused";
        return;
    }
    ASSERT_TRUE(p.ok()) << p.error().message;
    auto r = p->exec(url::UrlPatternInput{std::nullopt, std::nullopt, pathname(c.input)});
    ASSERT_TRUE(r.ok()) << r.error().message;
    ASSERT_EQ(r->has_value(), c.group != nullptr);
    if (!c.group) return;
    const auto& groups = (*r)->pathname.groups;
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].first, "g");
    EXPECT_EQ(groups[0].second.value_or("<undefined>"), c.group);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RegexpGroups,
    testing::Values(
        RegexpCase{"/:g(\\d+)", false, "/123", "123"},
        RegexpCase{"/:g(\\d+)", false, "/12a", nullptr},
        RegexpCase{"/:g(a{2,3})", false, "/aaa", "aaa"},
        RegexpCase{"/:g(a{2,3})", false, "/aaaa", nullptr},
        RegexpCase{"/:g(\\x41|b)", false, "/A", "A"},
        RegexpCase{"/:g([\\d--[5-9]]+)", false, "/041", "041"},
        RegexpCase{"/:g([\\d--[5-9]]+)", false, "/045", nullptr},
        RegexpCase{"/:g([\\w&&[^_]]+)", false, "/a_b", nullptr},
        RegexpCase{"/:g(x(?=y)y)", false, "/xy", "xy"},
        RegexpCase{"/:g((?!a)\\w)", false, "/a", nullptr},
        // Case folding follows Unicode simple case folding, as with /vi.
        RegexpCase{"/:g([a-c]+)", true, "/AbC", "AbC"},
        RegexpCase{"/:g([^a])", true, "/A", nullptr},
        RegexpCase{"/:g(\\u212A)", true, "/k", "k"},
        RegexpCase{"/:g(\\u212A)", false, "/k", nullptr},
        RegexpCase{"/:g([\\u017F])", true, "/S", "S"},
        // A repetition must not be satisfied by an empty iteration.
        RegexpCase{"{:g(.*)}?", false, "", "<undefined>"},
        RegexpCase{"/:g(.*)?", false, "/", ""},
        RegexpCase{"/:g?", false, "/", nullptr},
        // Refused: std::regex cannot do these the JavaScript way.
        RegexpCase{"/:g((?<=a)b)", false, nullptr, nullptr},
        RegexpCase{"/:g(\\p{L}+)", false, nullptr, nullptr},
        RegexpCase{"/:g((?<x>a)\\k<x>)", false, nullptr, nullptr},
        RegexpCase{"/:g((?:a)\\1)", false, nullptr, nullptr},
        RegexpCase{"/:g((?:a*)*)", false, nullptr, nullptr},
        RegexpCase{"{:g(a*)}?", false, nullptr, nullptr},
        RegexpCase{"{:g(a*)}+", false, nullptr, nullptr},
        RegexpCase{"/:g([\\q{ab}])", false, nullptr, nullptr},
        RegexpCase{"/:g((?i:a))", false, nullptr, nullptr},
        // Invalid under the v flag.
        RegexpCase{"/:g([a-])", false, nullptr, nullptr},
        RegexpCase{"/:g([!!])", false, nullptr, nullptr},
        RegexpCase{"/:g([a&&&b])", false, nullptr, nullptr},
        RegexpCase{"/:g(a{3,2})", false, nullptr, nullptr},
        RegexpCase{"/:g(\\m)", false, nullptr, nullptr},
        RegexpCase{"/:g(a**)", false, nullptr, nullptr},
        RegexpCase{"/:g(^*)", false, nullptr, nullptr}));

// Group names: "/:g?" has an optional group that is undefined when absent.
TEST(UrlPatternGroups, OptionalGroupIsUndefined) {
    auto p = UrlPattern::create(pathname("/foo/:g?"));
    ASSERT_TRUE(p.ok());
    auto r = p->exec(url::UrlPatternInput{std::nullopt, std::nullopt, pathname("/foo")});
    ASSERT_TRUE(r.ok() && r->has_value());
    ASSERT_EQ((*r)->pathname.groups.size(), 1u);
    EXPECT_FALSE((*r)->pathname.groups[0].second.has_value());
}

struct RegExpGroupsCase {
    const char* pattern;
    bool expected;
};

class HasRegExpGroups : public testing::TestWithParam<RegExpGroupsCase> {};

TEST_P(HasRegExpGroups, Reports) {
    auto p = UrlPattern::create(GetParam().pattern);
    ASSERT_TRUE(p.ok()) << p.error().message;
    EXPECT_EQ(p->has_regexp_groups(), GetParam().expected) << GetParam().pattern;
}

INSTANTIATE_TEST_SUITE_P(Table, HasRegExpGroups,
                         testing::Values(RegExpGroupsCase{"https://example.com/*", false},
                                         RegExpGroupsCase{"https://example.com/:id", false},
                                         RegExpGroupsCase{"https://example.com/:id(.*)", false},
                                         RegExpGroupsCase{"https://example.com/:id([^\\/]+?)", false},
                                         RegExpGroupsCase{"https://example.com/:id(\\d+)", true},
                                         RegExpGroupsCase{"https://(www|cdn).example.com/", true},
                                         RegExpGroupsCase{"http{s}?://example.com/#(top)", true}));

// Canonical component values are ASCII; a hand-built record holding raw
// Unicode is refused rather than matched byte-wise.
TEST(UrlPatternInputs, NonAsciiComponentNeverMatches) {
    auto p = UrlPattern::create("https://*.example/*");
    ASSERT_TRUE(p.ok());
    auto good = url::parse("https://caf\xC3\xA9.example/\xC3\xA9");
    ASSERT_TRUE(good.ok());
    EXPECT_TRUE(p->test(*good));  // the parser gave Punycode and %-escapes
    url::Url raw = *good;
    raw.host = "caf\xC3\xA9.example";
    EXPECT_FALSE(p->test(raw));
    raw = *good;
    raw.path = {"\xC3\xA9"};
    EXPECT_FALSE(p->test(raw));
}

TEST(UrlPatternInputs, LongInputs) {
    const std::string long_path = "/" + std::string(100000, 'a');
    auto wildcard = UrlPattern::create("https://example.com/*");
    ASSERT_TRUE(wildcard.ok());
    EXPECT_TRUE(wildcard->test("https://example.com" + long_path));
    // The regular-expression path takes them too, with the right groups.
    auto segments = UrlPattern::create("https://example.com/:a/:b?");
    ASSERT_TRUE(segments.ok());
    EXPECT_TRUE(segments->test("https://example.com/x/y"));
    EXPECT_TRUE(segments->test("https://example.com" + long_path));
    auto r = segments->exec("https://example.com" + long_path + "/b");
    ASSERT_TRUE(r.has_value());
    ASSERT_EQ(r->pathname.groups.size(), 2u);
    EXPECT_EQ(r->pathname.groups[0].second, long_path.substr(1));
    EXPECT_EQ(r->pathname.groups[1].second, "b");
    EXPECT_FALSE(segments->test("https://example.com" + long_path + "/b/c"));
}

TEST(UrlPatternInputs, ExecOnParsedUrl) {
    auto p = UrlPattern::create("https://:sub.example.com/:section/*");
    ASSERT_TRUE(p.ok());
    auto u = url::parse("https://cdn.example.com/hra/a/b?x#y");
    ASSERT_TRUE(u.ok());
    auto r = p->exec(*u);
    ASSERT_TRUE(r.has_value());
    ASSERT_EQ(r->inputs.size(), 1u);
    EXPECT_EQ(std::get<std::string>(r->inputs[0]), "https://cdn.example.com/hra/a/b?x#y");
    ASSERT_EQ(r->hostname.groups.size(), 1u);
    EXPECT_EQ(r->hostname.groups[0].second, "cdn");
    ASSERT_EQ(r->pathname.groups.size(), 2u);
    EXPECT_EQ(r->pathname.groups[0].second, "hra");
    EXPECT_EQ(r->pathname.groups[1].second, "a/b");
    EXPECT_EQ(r->search.input, "x");
}

TEST(UrlPatternInputs, InitWithBaseUrlIsAnError) {
    auto p = UrlPattern::create("https://example.com/*");
    ASSERT_TRUE(p.ok());
    url::UrlPatternInput input{std::nullopt, std::string("https://example.com"), pathname("/a")};
    EXPECT_FALSE(p->test(input).ok());
    EXPECT_FALSE(p->exec(input).ok());
    EXPECT_FALSE(UrlPattern::create(input).ok());
}

}  // namespace
