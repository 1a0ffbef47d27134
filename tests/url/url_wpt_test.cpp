// Runs the web-platform-tests URL data (urltestdata.json, toascii.json,
// setters_tests.json) against the parser, one GoogleTest case per entry.
//
// Entries listed in known_failures.txt are expected to keep failing, so an
// entry that starts to pass is reported and can be removed from the list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "url/url.hpp"

#include "known_failures.hpp"

namespace {

namespace url = veloria::url;
using nlohmann::json;

// VELORIA_WPT_DIR has to be defined by the build as a path or string; all three data files are
// looked up directly under it.
const std::filesystem::path kWptDir = VELORIA_WPT_DIR;

// Only a file that can't be opened gives nullopt. Malformed JSON makes json::parse throw, and
// nothing here catches it.
std::optional<json> load_json(const char* file) {
    std::ifstream in(kWptDir / file);
    if (!in) return std::nullopt;
    return json::parse(in);
}

// GoogleTest names allow only [A-Za-z0-9_]: keep letters and digits, write
// other code points as uXXXX and everything else as "_".
std::string readable_name(const std::string& text, std::set<std::string>& taken) {
    // The limit of 80 is tested before each piece is added, so a name of 79 characters can still
    // take a whole escape such as u1F600 and end at 85.
    std::string name;
    for (std::size_t i = 0; i < text.size() && name.size() < 80;) {
        // Character functions such as isalnum are undefined for negative values, which a plain
        // char may hold for bytes from 0x80 up.
        auto b = static_cast<unsigned char>(text[i]);
        if (std::isalnum(b)) {
            name += static_cast<char>(b);
            ++i;
        } else if (b < 0x80) {
            if (name.empty() || name.back() != '_') name += '_';
            ++i;
        } else {
            // The lead byte gives the length of the sequence, and the masks below keep its payload
            // bits. For ü, bytes C3 BC, n is 2 and cp starts at 3; adding the low six bits of BC
            // gives 0xFC, written u00FC. A stray continuation byte counts as one unit.
            std::size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            char32_t cp = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
            // The size check keeps a sequence cut off at the end of the text from reading past it.
            for (std::size_t k = 1; k < n && i + k < text.size(); ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            char hex[16];
            std::snprintf(hex, sizeof hex, "u%04X", static_cast<unsigned>(cp));
            name += hex;
            i += n;
        }
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    // Text that is empty or all punctuation has nothing left at this point, and GoogleTest rejects
    // an empty name.
    if (name.empty()) name = "empty";
    std::string unique = name;
    // insert both tests and reserves the name, so repeats become a, a_2, a_3. The suffix depends
    // on the order of entries: a new duplicate placed earlier in the data renames later ones, and
    // known_failures.txt has to follow.
    for (int k = 2; !taken.insert(unique).second; ++k) unique = name + "_" + std::to_string(k);
    return unique;
}

// Compares one field and records a mismatch.
class Checks {
public:
    void equal(const char* field, const std::string& actual, const json& expected) {
        // An absent field arrives as null and is skipped, so an entry is checked only on the
        // fields it gives.
        if (!expected.is_string()) return;
        if (actual != expected.get<std::string>())
            mismatches_ << field << ": got \"" << actual << "\", want \"" << expected.get<std::string>() << "\"\n";
    }
    void fail(const std::string& what) { mismatches_ << what << "\n"; }
    bool passed() const { return mismatches_.str().empty(); }
    std::string report() const { return mismatches_.str(); }

private:
    // Mismatches are collected rather than asserted at once because expect_outcome needs the
    // overall result and may have to invert it.
    std::ostringstream mismatches_;
};

void check_fields(Checks& checks, const url::Url& u, const json& expected) {
    // The key is looked up with contains first because operator[] on a const json object is
    // undefined for a missing key.
    auto field = [&expected](const char* key) { return expected.contains(key) ? expected[key] : json(); };
    checks.equal("href", u.href(), field("href"));
    checks.equal("origin", u.origin(), field("origin"));
    checks.equal("protocol", u.protocol(), field("protocol"));
    checks.equal("username", u.username, field("username"));
    checks.equal("password", u.password, field("password"));
    // "host" in the data includes a non-default port and "hostname" does not, hence the two
    // different accessors.
    checks.equal("host", u.host_port(), field("host"));
    checks.equal("hostname", u.hostname(), field("hostname"));
    checks.equal("port", u.port_string(), field("port"));
    checks.equal("pathname", u.pathname(), field("pathname"));
    checks.equal("search", u.search(), field("search"));
    checks.equal("hash", u.hash(), field("hash"));
}

// Each case owns a copy of its JSON entry, since the loaded document is gone by the time the test
// runs. name serves both as the GoogleTest name and as the key in the known failures.
struct WptCase {
    std::string file;
    std::string name;
    json entry;
    std::string setter;  // setters_tests.json only
};

void PrintTo(const WptCase& c, std::ostream* os) { *os << c.file << ": " << c.name; }

void expect_outcome(const WptCase& c, const Checks& checks) {
    // The key "file: name" must keep the format of the list and of KnownFailuresNameRealEntries
    // below.
    const bool known = known_failures().count(c.file + ": " + c.name) != 0;
    if (known) {
        EXPECT_FALSE(checks.passed()) << c.file << ": " << c.name
                                      << " passes now; remove it from known_failures.txt";
    } else {
        EXPECT_TRUE(checks.passed()) << "entry: " << c.entry.dump() << "\n" << checks.report();
    }
}

std::vector<WptCase> url_cases() {
    std::vector<WptCase> out;
    auto data = load_json("urltestdata.json");
    // An empty result means no test cases, not an error; WptData.IsPresent reports the missing
    // file.
    if (!data) return out;
    std::set<std::string> taken;
    for (const auto& entry : *data) {
        // The array mixes comment strings with the test objects.
        if (!entry.is_object()) continue;
        std::string key = entry["input"].get<std::string>();
        // entry is const, so "base" has to be present, even if null. Adding it to the key tells
        // apart entries that share an input.
        if (entry["base"].is_string()) key += " against " + entry["base"].get<std::string>();
        out.push_back({"urltestdata.json", readable_name(key, taken), entry, ""});
    }
    return out;
}

std::vector<WptCase> toascii_cases() {
    std::vector<WptCase> out;
    auto data = load_json("toascii.json");
    if (!data) return out;
    std::set<std::string> taken;
    for (const auto& entry : *data) {
        if (!entry.is_object()) continue;
        out.push_back({"toascii.json", readable_name(entry["input"].get<std::string>(), taken), entry, ""});
    }
    return out;
}

std::vector<WptCase> setter_cases() {
    std::vector<WptCase> out;
    auto data = load_json("setters_tests.json");
    if (!data) return out;
    std::set<std::string> taken;
    // This file is an object keyed by setter name, not a flat array, so the setter is stored with
    // each case.
    for (const auto& [setter, entries] : data->items()) {
        if (setter == "comment") continue;
        for (const auto& entry : entries) {
            std::string key = setter + " " + entry["href"].get<std::string>() + " to " +
                              entry["new_value"].get<std::string>();
            out.push_back({"setters_tests.json", readable_name(key, taken), entry, setter});
        }
    }
    return out;
}

// GoogleTest needs these names to be unique within a suite, which readable_name ensures through
// the taken set.
std::string case_name(const testing::TestParamInfo<WptCase>& info) { return info.param.name; }

class UrlTestData : public testing::TestWithParam<WptCase> {};
class ToAscii : public testing::TestWithParam<WptCase> {};
class Setters : public testing::TestWithParam<WptCase> {};
// Without these lines GoogleTest adds a failing case of its own for a suite whose list of values
// came out empty.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(UrlTestData);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ToAscii);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Setters);

TEST_P(UrlTestData, Parses) {
    const auto& c = GetParam();
    const auto& e = c.entry;
    Checks checks;
    const std::string input = e["input"].get<std::string>();
    auto parsed = e["base"].is_string() ? url::parse(input, e["base"].get<std::string>()) : url::parse(input);
    // The "failure" key is optional and counts as false when absent.
    if (e.value("failure", false)) {
        if (parsed) checks.fail("parsed to " + parsed->href() + " but should fail");
    } else if (!parsed) {
        checks.fail("failed: " + parsed.error().message);
    } else {
        check_fields(checks, *parsed, e);
        // Serializing and parsing again must give the same URL.
        auto again = url::parse(parsed->href());
        if (!again || again->href() != parsed->href()) checks.fail("href does not parse back to itself");
    }
    expect_outcome(c, checks);
}

// As the web-platform-tests do: through the parser, the host setter and the
// hostname setter.
TEST_P(ToAscii, ConvertsHost) {
    const auto& c = GetParam();
    const std::string input = c.entry["input"].get<std::string>();
    const json& output = c.entry["output"];
    Checks checks;
    // The fixed path /x shows where the host ended: if part of the input spilled into the path,
    // the pathname check below would notice.
    auto parsed = url::parse("https://" + input + "/x");
    if (output.is_null()) {
        if (parsed) checks.fail("parsed to host " + parsed->host_port() + " but should fail");
    } else if (!parsed) {
        checks.fail("failed: " + parsed.error().message);
    } else {
        checks.equal("host", parsed->host_port(), output);
        checks.equal("hostname", parsed->hostname(), output);
        checks.equal("pathname", parsed->pathname(), json("/x"));
        checks.equal("href", parsed->href(), json("https://" + output.get<std::string>() + "/x"));
    }
    // A refused value must leave the host of the base URL, x, in place.
    const json want = output.is_null() ? json("x") : output;
    for (auto setter : {&url::set_host, &url::set_hostname}) {
        // Each setter gets a fresh URL, so the second can't pass on the result of the first. Its
        // return value is not used; the host alone decides.
        auto base = url::parse("https://x/x");
        ASSERT_TRUE(base.ok());
        setter(*base, input);
        checks.equal(setter == &url::set_host ? "host setter" : "hostname setter", base->host_port(), want);
    }
    expect_outcome(c, checks);
}

TEST_P(Setters, Sets) {
    const auto& c = GetParam();
    const auto& e = c.entry;
    Checks checks;
    auto parsed = url::parse(e["href"].get<std::string>());
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    // The setters work on a copy, which the href case can also replace whole.
    url::Url u = *parsed;
    const std::string value = e["new_value"].get<std::string>();
    using Setter = bool (*)(url::Url&, std::string_view);
    // href is missing from the map because it is handled by a new parse below.
    static const std::map<std::string, Setter> kSetters = {
        {"protocol", url::set_protocol}, {"username", url::set_username}, {"password", url::set_password},
        {"host", url::set_host},         {"hostname", url::set_hostname}, {"port", url::set_port},
        {"pathname", url::set_pathname}, {"search", url::set_search},     {"hash", url::set_hash},
    };
    if (c.setter == "href") {
        // The href setter replaces the whole record, or throws and keeps it.
        if (auto replaced = url::parse(value)) u = *replaced;
    } else {
        auto setter = kSetters.find(c.setter);
        // Stops before the end iterator is dereferenced if the data names a setter this map lacks.
        ASSERT_NE(setter, kSetters.end()) << "unknown setter " << c.setter;
        setter->second(u, value);
    }
    check_fields(checks, u, e["expected"]);
    expect_outcome(c, checks);
}

INSTANTIATE_TEST_SUITE_P(Wpt, UrlTestData, testing::ValuesIn(url_cases()), case_name);
INSTANTIATE_TEST_SUITE_P(Wpt, ToAscii, testing::ValuesIn(toascii_cases()), case_name);
INSTANTIATE_TEST_SUITE_P(Wpt, Setters, testing::ValuesIn(setter_cases()), case_name);

// The data lives in the repository: a missing file is a broken checkout, and
// the parameterised suites above would silently shrink to nothing.
TEST(WptData, IsPresent) {
    // EXPECT rather than ASSERT lets one run report all the missing files.
    for (const char* file : {"urltestdata.json", "toascii.json", "setters_tests.json"})
        EXPECT_TRUE(std::filesystem::is_regular_file(kWptDir / file))
            << file << " not found in " << kWptDir << "; its URL data tests did not run";
}

// A listed name that matches no entry is a typo or a renamed case.
TEST(WptData, KnownFailuresNameRealEntries) {
    std::set<std::string> names;
    // The names come from the same builders as the suites, so the numbered suffixes agree. If a
    // data file is missing, its listed entries are reported here as well.
    for (auto* cases : {url_cases, toascii_cases, setter_cases})
        for (const auto& c : cases()) names.insert(c.file + ": " + c.name);
    for (const auto& entry : known_failures()) {
        // rfind with position 0 matches only at the start, which makes it a prefix test.
        if (entry.rfind("urltestdata.json: ", 0) != 0 && entry.rfind("toascii.json: ", 0) != 0 &&
            entry.rfind("setters_tests.json: ", 0) != 0)
            continue;  // other data files belong to other tests
        EXPECT_TRUE(names.count(entry)) << "known_failures.txt names no such case: " << entry;
    }
}

}  // namespace
