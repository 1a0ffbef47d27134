/*
 * Table-driven checks of parse_semantic_version, with one table of texts that must parse and one
 * of texts that must be refused. An accepted text is compared field by field and then written back
 * with to_string, which must give the input again, so the parser may not normalise or drop
 * anything. A refused text must yield an error whose message quotes it.
 */
#include "definition/semantic_version.hpp"

#include <gtest/gtest.h>

namespace veloria::definition {
namespace {

struct ValidCase {
    const char* text;
    std::uint64_t major, minor, patch;
    std::vector<std::string> pre_release;
    std::vector<std::string> build;
};

TEST(SemanticVersion, ParsesValidVersionsAndRoundTrips) {
    // The first plus sign ends the pre-release part, so in "1.0.0-x+y-z" the second hyphen belongs
    // to the build identifier "y-z". Build "007" keeps its zeros, because leading zeros are barred
    // only in numeric pre-release identifiers. The last major number is 2^64 - 1, the largest
    // std::uint64_t.
    const ValidCase cases[] = {
        {"1.0.1", 1, 0, 1, {}, {}},
        {"0.0.0", 0, 0, 0, {}, {}},
        {"10.20.30", 10, 20, 30, {}, {}},
        {"1.2.3-alpha", 1, 2, 3, {"alpha"}, {}},
        {"1.2.3-alpha.1.0", 1, 2, 3, {"alpha", "1", "0"}, {}},
        {"1.2.3-0a.x-y-z.--", 1, 2, 3, {"0a", "x-y-z", "--"}, {}},
        {"1.2.3+build.007", 1, 2, 3, {}, {"build", "007"}},
        {"1.2.3-rc.1+exp.sha.5114f85", 1, 2, 3, {"rc", "1"}, {"exp", "sha", "5114f85"}},
        {"1.2.3+meta-data-with-dash", 1, 2, 3, {}, {"meta-data-with-dash"}},
        {"1.0.0-x+y-z", 1, 0, 0, {"x"}, {"y-z"}},
        {"18446744073709551615.0.0", 18446744073709551615ull, 0, 0, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = parse_semantic_version(c.text);
        // A failed parse has no value to look into, so the test stops here before the arrows
        // below.
        ASSERT_TRUE(parsed.ok()) << parsed.error().message;
        EXPECT_EQ(parsed->major, c.major);
        EXPECT_EQ(parsed->minor, c.minor);
        EXPECT_EQ(parsed->patch, c.patch);
        EXPECT_EQ(parsed->pre_release, c.pre_release);
        EXPECT_EQ(parsed->build, c.build);
        EXPECT_EQ(parsed->to_string(), c.text);
    }
}

TEST(SemanticVersion, RejectsMalformedVersions) {
    const char* const cases[] = {
        "",                   // nothing
        "1", "1.0", "1.0.",   // missing parts
        "1.0.1.0",            // too many parts
        "01.0.1", "1.00.1", "1.0.01",  // leading zeros
        "1.0.1-01",           // numeric pre-release identifier with a leading zero
        "1.0.1-", "1.0.1+",   // empty pre-release or build
        "1.0.1-a..b", "1.0.1+a..b", "1.0.1-a.",  // empty identifiers
        "1.0.1-al_pha", "1.0.1+b!d",             // characters outside [0-9A-Za-z-]
        "v1.0.1", " 1.0.1", "1.0.1 ", "1.-1.0",  // surrounding or stray text
        "a.b.c", "1.0.x",
        "18446744073709551616.0.0",              // does not fit
    };
    for (const char* text : cases) {
        auto parsed = parse_semantic_version(text);
        EXPECT_FALSE(parsed.ok()) << "accepted \"" << text << "\"";
        // The guard keeps error() from being asked of a result that was wrongly accepted; the loop
        // then goes on to the next text.
        if (!parsed.ok()) EXPECT_NE(parsed.error().message.find(text), std::string::npos);
    }
}

}  // namespace
}  // namespace veloria::definition
