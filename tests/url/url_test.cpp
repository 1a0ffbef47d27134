// Behaviour of the URL library that the web-platform-tests data does not pin
// down: error reasons, what domain to ASCII refuses, the strict form,
// Punycode, setter and state-override results, and ill-formed UTF-8.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "url/punycode.hpp"
#include "url/url.hpp"

namespace {

namespace url = veloria::url;

// The pointers refer to string literals, which live for the whole run, so rows can be copied
// freely. A raw NUL byte would end the text early, which is why the row about a NUL in the host
// spells it %00.
struct FailureCase {
    const char* input;
    const char* base;    // nullptr: no base
    const char* reason;  // expected part of the error message
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FailureCase. Without it a failing row is printed as the raw bytes of its pointers.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << '"' << c.input << '"';
    if (c.base) *os << " against \"" << c.base << '"';
}

// TEST_P takes the parameter type from this fixture and the INSTANTIATE line refers to it by name;
// it carries no state between rows.
class ParseFailures : public testing::TestWithParam<FailureCase> {};

// The reason is matched as a substring, so a message may gain detail around the listed words, but
// rewording those words breaks the row.
TEST_P(ParseFailures, GiveAReason) {
    const auto& c = GetParam();
    // Building a string_view from a null pointer is undefined, so a row without a base has to take
    // the one-argument call.
    auto parsed = c.base ? url::parse(c.input, std::string_view(c.base)) : url::parse(c.input);
    // This must be an ASSERT: the next check reads error(), which only makes sense after a failed
    // parse. The streamed href() is evaluated only when the assertion fails, that is, when there
    // is a URL to read.
    ASSERT_FALSE(parsed.ok()) << c.input << " parsed to " << parsed->href();
    EXPECT_NE(parsed.error().message.find(c.reason), std::string::npos)
        << c.input << ": \"" << parsed.error().message << "\" lacks \"" << c.reason << "\"";
}

// Several rows sit just past a limit: 65536 is one above the largest port, 256 one above the
// largest IPv4 part, and 0x100000000 is 2^32, one above the largest 32-bit address. Literals such
// as "\x8D" "b" are split because a hex escape swallows every hex digit after it, and b is one.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseFailures,
    testing::Values(FailureCase{"", nullptr, "missing scheme"},
                    FailureCase{"//example.com/", nullptr, "missing scheme"},
                    FailureCase{"x", "mailto:a@b", "opaque path"},
                    FailureCase{"x", "not a url", "invalid base URL"},
                    FailureCase{"http://[::1/", nullptr, "bracket"},
                    FailureCase{"http://[1:2:3]/", nullptr, "IPv6"},
                    FailureCase{"http://a:65536/", nullptr, "port is out of range"},
                    FailureCase{"http://a:8o/", nullptr, "port is not a number"},
                    FailureCase{"http://user@/", nullptr, "credentials without a host"},
                    FailureCase{"http:///", nullptr, "missing host"},
                    FailureCase{"http://exa%00mple/", nullptr, "forbidden"},
                    FailureCase{"http://1.2.3.256/", nullptr, "IPv4"},
                    FailureCase{"http://0x100000000/", nullptr, "IPv4"},
                    FailureCase{"http://a\xE2\x80\x8D" "b.example/", nullptr, "joiner"},  // ZWJ
                    FailureCase{"sc://a b/", nullptr, "opaque host"}));

// One row of the conversion tables. The same domain may appear twice with different values of
// strict to show what the flag changes.
struct AsciiCase {
    const char* domain;
    bool strict;
    const char* expected;  // nullptr: must fail
};

class DomainToAscii : public testing::TestWithParam<AsciiCase> {};

TEST_P(DomainToAscii, Converts) {
    const auto& c = GetParam();
    auto result = url::domain_to_ascii(c.domain, c.strict);
    if (c.expected == nullptr) {
        // The result is dereferenced only while building the failure text, when the conversion did
        // succeed and holds a host.
        ASSERT_FALSE(result.ok()) << c.domain << " gave " << *result;
        // Only the presence of a message is required here, so refusal rows don't depend on its
        // wording.
        EXPECT_FALSE(result.error().message.empty());
    } else {
        // Stops the row before the next line dereferences a result that holds an error.
        ASSERT_TRUE(result.ok()) << c.domain << ": " << result.error().message;
        EXPECT_EQ(*result, c.expected);
    }
}

// These rows run with strict off. In the row with two labels, the second one, ü, is not ASCII and
// takes the input past plain lower-casing; the existing xn-- label must then come out unchanged.
INSTANTIATE_TEST_SUITE_P(
    Mapped, DomainToAscii,
    testing::Values(AsciiCase{"EXAMPLE.Com", false, "example.com"},
                    AsciiCase{"B\xC3\xBC" "cher.example", false, "xn--bcher-kva.example"},
                    AsciiCase{"B\xC3\x9C" "CHER.example", false, "xn--bcher-kva.example"},  // upper-case Ü
                    AsciiCase{"example\xE3\x80\x82" "com", false, "example.com"},            // U+3002
                    AsciiCase{"\xEF\xBD\x85x.com", false, "ex.com"},                         // full-width e
                    AsciiCase{"a\xC2\xAD" "b.com", false, "ab.com"},                         // soft hyphen
                    AsciiCase{"\xE4\xBE\x8B.test", false, "xn--fsq.test"},                   // 例
                    AsciiCase{"xn--bcher-kva.\xC3\xBC", false, "xn--bcher-kva.xn--tda"},
                    AsciiCase{"a\xCC\x88.com", false, "xn--4ca.com"},        // a + U+0308 composes
                    AsciiCase{"\xEF\xAC\x81.com", false, "fi.com"},          // U+FB01 ligature
                    AsciiCase{"\xE2\x84\xA6.com", false, "xn--bya.com"},     // ohm sign to omega
                    AsciiCase{"\xD7\x90.com", false, "xn--4db.com"},          // right-to-left label
                    AsciiCase{"\xE1\xBA\x9E.de", false, "xn--zca.de"},       // capital sharp s
                    AsciiCase{"look\xE1\xA0\x8Eout.net", false, "lookout.net"}));  // ignored U+180E

// Input that breaks the mapping, normalization, joiner or bidi rules must
// fail instead of producing another host.
INSTANTIATE_TEST_SUITE_P(
    Refused, DomainToAscii,
    testing::Values(AsciiCase{"\xCC\x88" "a.com", false, nullptr},      // begins with a combining mark
                    AsciiCase{"0\xC3\xA0.\xD7\x90", false, nullptr},     // bidi: a label begins with a digit
                    AsciiCase{"\xD7\x90" "1\xD9\xA1.com", false, nullptr},  // bidi: European and Arabic digits
                    AsciiCase{"a\xE2\x80\x8D" "b.com", false, nullptr},  // ZWJ: joiner rules
                    AsciiCase{"\xE1\x82\xA0.com", false, nullptr},       // U+10A0 Georgian capital
                    AsciiCase{"\xEF\xBF\xBD.com", false, nullptr},       // U+FFFD
                    AsciiCase{"\xFF.com", false, nullptr},               // ill-formed UTF-8
                    AsciiCase{"xn--a.\xC3\xBC", false, nullptr},         // xn--a decodes to U+0080
                    AsciiCase{"xn--abc-.\xC3\xBC", false, nullptr},      // decodes to ASCII only
                    AsciiCase{"xn--.\xC3\xBC", false, nullptr},          // decodes to nothing
                    AsciiCase{"xn--t\xC3\xA9st.com", false, nullptr},    // non-ASCII after xn--
                    AsciiCase{"\xC2\xAD", false, nullptr},               // nothing left
                    AsciiCase{"a%b", false, nullptr}, AsciiCase{"a b", false, nullptr}));

// Pairs of rows show the flag at work: the underscore passes without it and fails with it. A
// trailing dot is accepted in strict form, while an empty label in the middle or an empty domain
// is not. The two long rows differ by one letter, around the DNS limit of 63 bytes for a label.
INSTANTIATE_TEST_SUITE_P(
    Strict, DomainToAscii,
    testing::Values(AsciiCase{"a_b.example", false, "a_b.example"}, AsciiCase{"a_b.example", true, nullptr},
                    AsciiCase{"example.com.", true, "example.com."}, AsciiCase{"", true, nullptr},
                    AsciiCase{"a..b", true, nullptr},
                    AsciiCase{"xn--a.example", false, "xn--a.example"},  // ASCII is only lower-cased
                    AsciiCase{"xn--a.example", true, nullptr},           // strict checks the label
                    AsciiCase{"xn--bcher-kva.example", true, "xn--bcher-kva.example"},
                    AsciiCase{"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.x", true,
                              "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.x"},
                    AsciiCase{"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.x", true, nullptr}));

// The text is UTF-32 because Punycode counts whole code points, not bytes. The ASCII side is the
// bare encoding, without the xn-- prefix that domain labels carry.
struct PunycodeCase {
    std::u32string unicode;
    const char* ascii;
};

class Punycode : public testing::TestWithParam<PunycodeCase> {};

// Both directions are checked against the table, so a matching pair of mistakes in encoder and
// decoder can't cancel out. As a worked value, a lone ü (U+00FC) has the delta 0xFC - 0x80 = 124,
// which is written as the digits 19, 3, 0, or "tda", as in the host xn--tda above.
TEST_P(Punycode, EncodesAndDecodes) {
    const auto& c = GetParam();
    auto encoded = veloria::url::detail::punycode_encode(c.unicode);
    ASSERT_TRUE(encoded.has_value());
    EXPECT_EQ(*encoded, c.ascii);
    auto decoded = veloria::url::detail::punycode_decode(c.ascii);
    ASSERT_TRUE(decoded.has_value());
    // Capital letters must survive the round trip, as in SUPER-MONKEYS: this layer does no case
    // mapping. A failure here shows the expression only, not the two texts.
    EXPECT_TRUE(*decoded == c.unicode);
}

// Sample strings of RFC 3492, section 7.1.
INSTANTIATE_TEST_SUITE_P(
    Rfc3492, Punycode,
    testing::Values(
        PunycodeCase{U"\u0644\u064A\u0647\u0645\u0627\u0628\u062A\u0643\u0644\u0645\u0648\u0634\u0639\u0631"
                     U"\u0628\u064A\u061F",
                     "egbpdaj6bu4bxfgehfvwxn"},
        PunycodeCase{U"\u4ED6\u4EEC\u4E3A\u4EC0\u4E48\u4E0D\u8BF4\u4E2D\u6587", "ihqwcrb4cv8a8dqg056pqjye"},
        PunycodeCase{U"3\u5E74B\u7D44\u91D1\u516B\u5148\u751F", "3B-ww4c5e180e575a65lsy2b"},
        PunycodeCase{U"\u5B89\u5BA4\u5948\u7F8E\u6075-with-SUPER-MONKEYS",
                     "-with-SUPER-MONKEYS-pc58ag80a8qai00g7n9n"},
        PunycodeCase{U"-> $1.00 <-", "-> $1.00 <--"}));

TEST(PunycodeDecode, RejectsMalformedInput) {
    // Each string fails differently. "b" starts a number that needs another digit, "ab!" has a
    // character that is no digit, and the third has a non-ASCII character before the delimiter. In
    // the last, 9 stands for 35, which never falls below the digit threshold, so the number does
    // not end and passes 32 bits at the eighth digit.
    for (const char* bad : {"b", "ab!", "\xC3\xA9-abc", "99999999999"}) {
        EXPECT_FALSE(veloria::url::detail::punycode_decode(bad).has_value()) << bad;
    }
}

// The setters are held as plain function pointers, so a url::set_ function whose parameters or
// return type change no longer compiles in this table.
struct SetterCase {
    const char* href;
    bool (*setter)(url::Url&, std::string_view);
    const char* value;
    bool accepted;
    const char* after;
};

class SetterResults : public testing::TestWithParam<SetterCase> {};

TEST_P(SetterResults, ReportWhetherTheValueWasTaken) {
    const auto& c = GetParam();
    auto parsed = url::parse(c.href);
    ASSERT_TRUE(parsed.ok());
    // The return value and the resulting URL are checked separately because they can disagree: a
    // setter may return false after changing part of the URL.
    EXPECT_EQ(c.setter(*parsed, c.value), c.accepted) << c.href << " <- " << c.value;
    EXPECT_EQ(parsed->href(), c.after);
}

// Setting the host to "b:99999" is the mixed case: the host becomes b, the port is out of range,
// and the result is false. "8080x" is accepted because the digits before the x are taken. An empty
// port or search removes that part, and "y/../z" replaces the whole path, with the dots resolved
// to /z.
INSTANTIATE_TEST_SUITE_P(
    Table, SetterResults,
    testing::Values(SetterCase{"https://a/", url::set_protocol, "wss", true, "wss://a/"},
                    SetterCase{"https://a/", url::set_protocol, "foo", false, "https://a/"},
                    SetterCase{"https://a/", url::set_protocol, "1x", false, "https://a/"},
                    SetterCase{"file:///x", url::set_username, "u", false, "file:///x"},
                    SetterCase{"mailto:x", url::set_host, "a", false, "mailto:x"},
                    SetterCase{"https://a/", url::set_hostname, "b:1", false, "https://a/"},
                    SetterCase{"https://a/", url::set_host, "b:99999", false, "https://b/"},
                    SetterCase{"https://a/", url::set_port, "99999", false, "https://a/"},
                    SetterCase{"https://a/", url::set_port, "8080x", true, "https://a:8080/"},
                    SetterCase{"https://a:1/", url::set_port, "", true, "https://a/"},
                    SetterCase{"https://a/?q", url::set_search, "", true, "https://a/"},
                    SetterCase{"https://a/#f", url::set_hash, "#g h", true, "https://a/#g%20h"},
                    SetterCase{"https://a/x", url::set_pathname, "y/../z", true, "https://a/z"}));

TEST(StateOverride, FailureIsFalseAndPlainReturnIsTrue) {
    // One URL is carried through all the calls, so their order matters: the later scheme check
    // expects the wss left by the first override.
    auto u = url::parse("https://example.com/");
    ASSERT_TRUE(u.ok());
    EXPECT_TRUE(url::parse_with_override("wss:", *u, url::State::SchemeStart));
    EXPECT_EQ(u->scheme, "wss");
    // The standard returns without failure here and leaves the scheme alone.
    EXPECT_TRUE(url::parse_with_override("foo:", *u, url::State::SchemeStart));
    EXPECT_EQ(u->scheme, "wss");
    // A scheme has to begin with a letter, so this fails outright, unlike "foo:", which is well
    // formed but can't replace a special scheme.
    EXPECT_FALSE(url::parse_with_override("9:", *u, url::State::SchemeStart));
    EXPECT_FALSE(url::parse_with_override("x", *u, url::State::Port));
    // None names no state to start from, so it is refused as an override.
    EXPECT_FALSE(url::parse_with_override("x", *u, url::State::None));
    // States that need a base fail instead of reaching for one.
    for (auto state : {url::State::Relative, url::State::RelativeSlash, url::State::SpecialRelativeOrAuthority,
                       url::State::NoScheme})
        EXPECT_FALSE(url::parse_with_override("x", *u, state));
}

// space_as_plus is separate from the set because it changes how a space is written, not which
// characters are escaped.
struct EncodeCase {
    const char* input;
    url::EncodeSet set;
    bool space_as_plus;
    const char* expected;
};

class PercentEncode : public testing::TestWithParam<EncodeCase> {};

TEST_P(PercentEncode, EncodesTheSet) {
    const auto& c = GetParam();
    EXPECT_EQ(url::percent_encode(c.input, c.set, c.space_as_plus), c.expected);
    // The round trip works only while a set escapes "%" or the input has no valid escape of its
    // own. A row with "%41" under the Path set would decode to "A" and fail.
    EXPECT_EQ(url::percent_decode(url::percent_encode(c.input, c.set)), c.input);
}

// Escapes are per UTF-8 byte, so é gives %C3%A9. The two query rows share an input to show their
// one difference, the apostrophe, and the unescaped characters kept in the other rows mark the
// edges of their sets.
INSTANTIATE_TEST_SUITE_P(
    Table, PercentEncode,
    testing::Values(
        EncodeCase{"a b\x7F\xC3\xA9", url::EncodeSet::C0Control, false, "a b%7F%C3%A9"},
        EncodeCase{"<`> #", url::EncodeSet::Fragment, false, "%3C%60%3E%20#"},
        EncodeCase{"'#?", url::EncodeSet::Query, false, "'%23?"},
        EncodeCase{"'#?", url::EncodeSet::SpecialQuery, false, "%27%23?"},
        EncodeCase{"?^`{}/", url::EncodeSet::Path, false, "%3F%5E%60%7B%7D/"},
        EncodeCase{"/:;=@[\\]|$", url::EncodeSet::Userinfo, false, "%2F%3A%3B%3D%40%5B%5C%5D%7C$"},
        EncodeCase{"$%&+,!", url::EncodeSet::Component, false, "%24%25%26%2B%2C!"},
        EncodeCase{"a b!'()~*-._", url::EncodeSet::FormUrlencoded, true, "a+b%21%27%28%29%7E*-._"}));

TEST(PercentDecode, LeavesMalformedEscapesAlone) {
    // Hex digits count in either case: %41 is A and %4a is J. "%zz" has no hex digits and the
    // final "%4" has only one, so both are copied through unchanged.
    EXPECT_EQ(url::percent_decode("%41%4a%zz%4"), "AJ%zz%4");
    EXPECT_EQ(url::percent_decode("%"), "%");
}

TEST(IllFormedUtf8, BecomesReplacementCharacters) {
    // The lone \xC3 announces a second byte, but "#" follows. The decoder must replace just the
    // \xC3 and leave the "#" to start the fragment, or the hash below would be missing.
    auto u = url::parse("https://a/p\xFF?q\xC3#f\xED\xA0\x80");
    ASSERT_TRUE(u.ok()) << u.error().message;
    EXPECT_EQ(u->pathname(), "/p%EF%BF%BD");
    EXPECT_EQ(u->search(), "?q%EF%BF%BD");
    // A surrogate's bytes are three ill-formed units.
    EXPECT_EQ(u->hash(), "#f%EF%BF%BD%EF%BF%BD%EF%BF%BD");
    // Path, query and fragment take the replacement character in escaped form, but a host can't
    // contain it, so the same bad byte makes the whole parse fail.
    EXPECT_FALSE(url::parse("https://a\xFF/").ok());
}

TEST(GamePage, ParsesWithItsOrigin) {
    // VELORIA_GAME_HOST must expand to a string literal, since it is joined with its neighbours at
    // compile time. It also has to be in normalized form, lower-case and without a default port,
    // because the parsed output is compared with it directly.
    auto u = url::parse("https://" VELORIA_GAME_HOST "/hra/hra.html?lang=en#top");
    ASSERT_TRUE(u.ok()) << u.error().message;
    EXPECT_EQ(u->origin(), "https://" VELORIA_GAME_HOST);
    EXPECT_EQ(u->pathname(), "/hra/hra.html");
    // Passing true leaves out the fragment but keeps the query.
    EXPECT_EQ(u->href(true), "https://" VELORIA_GAME_HOST "/hra/hra.html?lang=en");
}

}  // namespace
