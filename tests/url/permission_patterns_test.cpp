// The two remote origin patterns of the permission table, against the URLs
// that decide whether a page may reach the bridge.
#include <gtest/gtest.h>

#include <string>

#include "url/url_pattern.hpp"

namespace {

using veloria::url::UrlPattern;

const std::string kHost = VELORIA_GAME_HOST[0] ? VELORIA_GAME_HOST : "veloria.example";
const std::string kHostPattern = "https://" + kHost + "/*";
const std::string kSubdomainPattern = "https://*." + kHost + "/*";

UrlPattern origin_pattern(const std::string& text) {
    auto p = UrlPattern::create_origin_pattern(text);
    EXPECT_TRUE(p.ok()) << text << ": " << (p.ok() ? "" : p.error().message);
    return std::move(p.value());
}

struct ComponentsCase {
    std::string pattern;
    std::string hostname, pathname;
};

class OriginPatternComponents : public testing::TestWithParam<ComponentsCase> {};

TEST_P(OriginPatternComponents, AdmitEveryPathQueryAndFragment) {
    const auto& c = GetParam();
    auto p = origin_pattern(c.pattern);
    EXPECT_EQ(p.protocol(), "https");
    EXPECT_EQ(p.username(), "*");
    EXPECT_EQ(p.password(), "*");
    EXPECT_EQ(p.hostname(), c.hostname);
    EXPECT_EQ(p.port(), "") << "only the default port";
    EXPECT_EQ(p.pathname(), c.pathname);
    EXPECT_EQ(p.search(), "*");
    EXPECT_EQ(p.hash(), "*");
    EXPECT_FALSE(p.has_regexp_groups());
}

INSTANTIATE_TEST_SUITE_P(
    Table, OriginPatternComponents,
    testing::Values(ComponentsCase{kHostPattern, kHost, "/*"},
                    ComponentsCase{kSubdomainPattern, "*." + kHost, "/*"},
                    // The app's rule fills in what the origin form leaves out.
                    ComponentsCase{"https://" + kHost, kHost, "*"},
                    ComponentsCase{"https://" + kHost + "/", kHost, "*"},
                    ComponentsCase{"https://" + kHost + "/?#", kHost, "*"}));

// The standard's own constructor-string parse already gives "*" for the
// search and hash of the two table patterns.
TEST(OriginPatterns, ConstructorStringFormAgrees) {
    for (const auto& text : {kHostPattern, kSubdomainPattern}) {
        auto plain = UrlPattern::create(text);
        ASSERT_TRUE(plain.ok()) << plain.error().message;
        auto origin = origin_pattern(text);
        EXPECT_EQ(plain->search(), "*") << text;
        EXPECT_EQ(plain->hash(), "*") << text;
        EXPECT_EQ(plain->pathname(), origin.pathname()) << text;
        EXPECT_EQ(plain->hostname(), origin.hostname()) << text;
    }
}

TEST(OriginPatterns, RejectPatternWithoutProtocol) {
    EXPECT_FALSE(UrlPattern::create_origin_pattern("/*").ok());
    EXPECT_FALSE(UrlPattern::create_origin_pattern("https://(.*").ok());
}

struct MatchCase {
    std::string url;
    bool host;       // admitted by https://<host>/*
    bool subdomain;  // admitted by https://*.<host>/*
};

std::ostream& operator<<(std::ostream& os, const MatchCase& c) { return os << '"' << c.url << '"'; }

class OriginPatternMatches : public testing::TestWithParam<MatchCase> {};

TEST_P(OriginPatternMatches, Decides) {
    const auto& c = GetParam();
    static const UrlPattern host = origin_pattern(kHostPattern);
    static const UrlPattern subdomain = origin_pattern(kSubdomainPattern);
    EXPECT_EQ(host.test(c.url), c.host) << kHostPattern << " vs " << c.url;
    EXPECT_EQ(subdomain.test(c.url), c.subdomain) << kSubdomainPattern << " vs " << c.url;
}

const std::string H = kHost;

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Table, OriginPatternMatches,
    testing::Values(
        // The game host itself: any path, query and fragment.
        MatchCase{"https://" + H + "/", true, false},
        MatchCase{"https://" + H, true, false},
        MatchCase{"https://" + H + "/hra/hra.html", true, false},
        MatchCase{"https://" + H + "/hra/hra.html?lang=cs&x=%20#top", true, false},
        MatchCase{"https://" + H + "/a/b/../c/?q#f/g?h", true, false},
        MatchCase{"https://" + H + "\\hra\\hra.html", true, false},
        MatchCase{"https://" + H + ":443/", true, false},
        // Subdomains.
        MatchCase{"https://www." + H + "/", false, true},
        MatchCase{"https://cdn.eu." + H + "/x.js?v=2#a", false, true},
        MatchCase{"https://evil." + H + "/", false, true},
        // Plain HTTP and other schemes.
        MatchCase{"http://" + H + "/", false, false},
        MatchCase{"http://www." + H + "/", false, false},
        MatchCase{"wss://" + H + "/", false, false},
        // Another port: the pattern's port is empty, the default port only.
        MatchCase{"https://" + H + ":8443/", false, false},
        MatchCase{"https://www." + H + ":8443/", false, false},
        // Userinfo: only the host after '@' counts, and the patterns'
        // username and password are "*".
        MatchCase{"https://" + H + "@evil.tld/", false, false},
        MatchCase{"https://evil.tld@" + H + "/", true, false},
        MatchCase{"https://user:secret@www." + H + "/", false, true},
        // Suffix and prefix tricks.
        MatchCase{"https://" + H + ".evil.tld/", false, false},
        MatchCase{"https://www." + H + ".evil.tld/", false, false},
        MatchCase{"https://evil" + H + "/", false, false},
        MatchCase{"https://evil-" + H + "/", false, false},
        // Case is canonicalised by the URL parser.
        MatchCase{"https://" + upper(H) + "/", true, false},
        MatchCase{"HTTPS://WWW." + upper(H) + "/Hra", false, true},
        // A trailing dot is another host string.
        MatchCase{"https://" + H + "./", false, false},
        MatchCase{"https://www." + H + "./", false, false},
        // Punycode, given as such and from Unicode.
        MatchCase{"https://xn--caf-dma." + H + "/", false, true},
        MatchCase{"https://caf\xC3\xA9." + H + "/", false, true},
        // Not an https page of the host at all.
        MatchCase{"data:text/html,<p>" + H + "</p>", false, false},
        MatchCase{"blob:https://" + H + "/4f1c2b7e-0000-4000-8000-000000000000", false, false},
        MatchCase{"about:blank", false, false},
        MatchCase{"", false, false},
        MatchCase{"//" + H + "/", false, false}));

}  // namespace
