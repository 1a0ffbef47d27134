// Runs the web-platform-tests URL Pattern data (urlpatterntestdata.json)
// against UrlPattern, one GoogleTest case per entry, checking what the
// platform's own harness checks: construction or its failure, the component
// getters, test(), and exec() with its inputs and groups.
#include <gtest/gtest.h>

#include <array>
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
#include "url/url_pattern.hpp"

#include "known_failures.hpp"

namespace {

namespace url = veloria::url;
using nlohmann::json;

const std::filesystem::path kWptDir = VELORIA_WPT_DIR;
constexpr const char* kDataFile = "urlpatterntestdata.json";
constexpr std::array<const char*, 8> kComponents = {"protocol", "username", "password", "hostname",
                                                    "port",     "pathname", "search",   "hash"};

// Script strings are USVStrings: an unpaired surrogate escape becomes
// U+FFFD before the API sees it. The JSON reader rejects unpaired
// surrogates, so apply that conversion to the escapes in the text first.
std::string usv_escapes(const std::string& text) {
    auto hex4 = [&](std::size_t at) -> int {
        if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
        int v = 0;
        for (std::size_t k = at + 2; k < at + 6; ++k) {
            char c = text[k];
            int d = c >= '0' && c <= '9' ? c - '0' : (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10 : -1;
            if (d < 0) return -1;
            v = v * 16 + d;
        }
        return v;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '\\') {
            out += text[i++];
            continue;
        }
        int v = hex4(i);
        if (v < 0) {  // some other escape: copy it whole
            out.append(text, i, 2);
            i += 2;
            continue;
        }
        if (v >= 0xD800 && v <= 0xDBFF) {
            int low = hex4(i + 6);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                out.append(text, i, 12);
                i += 12;
                continue;
            }
        }
        out += (v >= 0xD800 && v <= 0xDFFF) ? std::string("\\uFFFD") : text.substr(i, 6);
        i += 6;
    }
    return out;
}

// Why the data file could not be read, when it exists but is not JSON.
std::string& load_error() {
    static std::string error;
    return error;
}

std::optional<json> load_data() {
    std::ifstream in(kWptDir / kDataFile, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream buffer;
    buffer << in.rdbuf();
    try {
        return json::parse(usv_escapes(buffer.str()));
    } catch (const json::exception& e) {
        load_error() = e.what();
        return std::nullopt;
    }
}

// GoogleTest names allow only [A-Za-z0-9_].
std::string readable_name(const std::string& text, std::set<std::string>& taken) {
    std::string name;
    for (unsigned char b : text) {
        if (name.size() >= 90) break;
        if (std::isalnum(b)) {
            name += static_cast<char>(b);
        } else if (b >= 0xC0) {
            name += "u";  // a non-ASCII character
        } else if (b < 0x80 && !name.empty() && name.back() != '_') {
            name += '_';
        }
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    if (name.empty()) name = "empty";
    std::string unique = name;
    for (int k = 2; !taken.insert(unique).second; ++k) unique = name + "_" + std::to_string(k);
    return unique;
}

struct PatternCase {
    std::string name;
    json entry;
};

void PrintTo(const PatternCase& c, std::ostream* os) { *os << kDataFile << ": " << c.name; }

std::vector<PatternCase> pattern_cases() {
    std::vector<PatternCase> out;
    auto data = load_data();
    if (!data) return out;
    std::set<std::string> taken;
    for (const auto& entry : *data) {
        std::string key = "p " + entry["pattern"].dump();
        if (entry.contains("inputs")) key += " i " + entry["inputs"].dump();
        out.push_back({readable_name(key, taken), entry});
    }
    return out;
}

url::UrlPatternInit to_init(const json& j) {
    url::UrlPatternInit init;
    auto take = [&](const char* key, std::optional<std::string>& field) {
        if (j.contains(key)) field = j[key].get<std::string>();
    };
    take("protocol", init.protocol);
    take("username", init.username);
    take("password", init.password);
    take("hostname", init.hostname);
    take("port", init.port);
    take("pathname", init.pathname);
    take("search", init.search);
    take("hash", init.hash);
    take("baseURL", init.base_url);
    return init;
}

// The arguments of the script constructor or of test()/exec(), as the
// overloads read them: (input, baseURL?, options?) or (input, options?).
struct Arguments {
    url::UrlPatternInput input;
    url::UrlPatternOptions options;
};

Arguments to_arguments(const json& args) {
    Arguments out;
    if (args.empty() || args[0].is_object())
        out.input.init = args.empty() ? url::UrlPatternInit{} : to_init(args[0]);
    else
        out.input.url = args[0].get<std::string>();
    const json* options = nullptr;
    if (args.size() > 1 && args[1].is_string())
        out.input.base_url = args[1].get<std::string>();
    else if (args.size() > 1 && args[1].is_object())
        options = &args[1];
    if (!options && args.size() > 2 && args[1].is_string() && args[2].is_object()) options = &args[2];
    if (options) out.options.ignore_case = options->value("ignoreCase", false);
    return out;
}

const std::string& getter(const url::UrlPattern& p, std::size_t i) {
    switch (i) {
        case 0: return p.protocol();
        case 1: return p.username();
        case 2: return p.password();
        case 3: return p.hostname();
        case 4: return p.port();
        case 5: return p.pathname();
        case 6: return p.search();
        default: return p.hash();
    }
}

const url::UrlPatternComponentResult& component(const url::UrlPatternResult& r, std::size_t i) {
    const std::array<const url::UrlPatternComponentResult*, 8> all = {
        &r.protocol, &r.username, &r.password, &r.hostname, &r.port, &r.pathname, &r.search, &r.hash};
    return *all[i];
}

const std::optional<std::string>& init_field(const url::UrlPatternInit& init, std::size_t i) {
    const std::array<const std::optional<std::string>*, 8> all = {
        &init.protocol, &init.username, &init.password, &init.hostname,
        &init.port,     &init.pathname, &init.search,   &init.hash};
    return *all[i];
}

bool listed(const json& entry, const char* key, const char* component) {
    if (!entry.contains(key)) return false;
    for (const auto& c : entry[key])
        if (c == component) return true;
    return false;
}

// The getter value the harness expects when the entry does not state one.
std::string default_getter(const json& entry, std::size_t i) {
    static const std::map<std::string, std::vector<std::string>> kEarlier = {
        {"protocol", {}},
        {"hostname", {"protocol"}},
        {"port", {"protocol", "hostname"}},
        {"username", {}},
        {"password", {}},
        {"pathname", {"protocol", "hostname", "port"}},
        {"search", {"protocol", "hostname", "port", "pathname"}},
        {"hash", {"protocol", "hostname", "port", "pathname", "search"}},
    };
    const std::string name = kComponents[i];
    const json& pattern = entry["pattern"];
    const bool init = !pattern.empty() && pattern[0].is_object();
    std::optional<url::Url> base;
    auto parse_base = [&](const std::string& s) {
        if (auto b = url::parse(s)) base = *b;
    };
    if (init && pattern[0].contains("baseURL") && !pattern[0]["baseURL"].get<std::string>().empty())
        parse_base(pattern[0]["baseURL"].get<std::string>());
    else if (pattern.size() > 1 && pattern[1].is_string())
        parse_base(pattern[1].get<std::string>());

    if (listed(entry, "exactly_empty_components", name.c_str())) return "";
    if (init && pattern[0].contains(name) && !pattern[0][name].get<std::string>().empty())
        return pattern[0][name].get<std::string>();
    if (init)
        for (const auto& earlier : kEarlier.at(name))
            if (pattern[0].contains(earlier)) return "*";
    if (base && name != "username" && name != "password") {
        switch (i) {
            case 0: return base->scheme;
            case 3: return base->hostname();
            case 4: return base->port_string();
            case 5: return base->pathname();
            case 6: return base->search().empty() ? "" : base->search().substr(1);
            case 7: return base->hash().empty() ? "" : base->hash().substr(1);
        }
    }
    return "*";
}

std::string show(const std::optional<std::string>& v) { return v ? "\"" + *v + "\"" : "undefined"; }

class UrlPatternData : public testing::TestWithParam<PatternCase> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(UrlPatternData);

// Every mismatch of one entry, in one report.
std::string run_entry(const json& entry) {
    std::ostringstream bad;
    const Arguments ctor = to_arguments(entry["pattern"]);
    auto pattern = url::UrlPattern::create(ctor.input, ctor.options);
    const json expected_obj = entry.value("expected_obj", json());
    if (expected_obj.is_string() && expected_obj == "error") {
        if (pattern) bad << "construction succeeded but should fail\n";
        return bad.str();
    }
    if (!pattern) {
        bad << "construction failed: " << pattern.error().message << "\n";
        return bad.str();
    }
    for (std::size_t i = 0; i < kComponents.size(); ++i) {
        std::string want = expected_obj.is_object() && expected_obj.contains(kComponents[i])
                               ? expected_obj[kComponents[i]].get<std::string>()
                               : default_getter(entry, i);
        if (getter(*pattern, i) != want)
            bad << kComponents[i] << " getter: got \"" << getter(*pattern, i) << "\", want \"" << want << "\"\n";
    }

    const json inputs = entry.value("inputs", json::array());
    const Arguments call = to_arguments(inputs);
    const json& expected = entry.contains("expected_match") ? entry["expected_match"] : json();
    auto tested = pattern->test(call.input);
    auto executed = pattern->exec(call.input);
    if (expected.is_string() && expected == "error") {
        if (tested) bad << "test() succeeded but should fail\n";
        if (executed) bad << "exec() succeeded but should fail\n";
        return bad.str();
    }
    if (!tested || !executed) {
        bad << "test()/exec() failed: " << (!tested ? tested.error().message : executed.error().message) << "\n";
        return bad.str();
    }
    if (*tested != expected.is_object()) bad << "test() gave " << *tested << "\n";
    if (executed->has_value() != expected.is_object()) {
        bad << "exec() " << (executed->has_value() ? "matched" : "did not match") << "\n";
        return bad.str();
    }
    if (!expected.is_object()) return bad.str();
    const url::UrlPatternResult& result = **executed;

    const json& want_inputs = expected.contains("inputs") ? expected["inputs"] : inputs;
    if (result.inputs.size() != want_inputs.size()) {
        bad << "exec() inputs: " << result.inputs.size() << " items, want " << want_inputs.size() << "\n";
    } else {
        for (std::size_t k = 0; k < want_inputs.size(); ++k) {
            const auto& got = result.inputs[k];
            if (want_inputs[k].is_string()) {
                auto s = std::get_if<std::string>(&got);
                if (!s || *s != want_inputs[k].get<std::string>()) bad << "exec() inputs[" << k << "] differs\n";
                continue;
            }
            auto init = std::get_if<url::UrlPatternInit>(&got);
            if (!init) {
                bad << "exec() inputs[" << k << "] is not a dictionary\n";
                continue;
            }
            const url::UrlPatternInit want = to_init(want_inputs[k]);
            for (std::size_t i = 0; i < kComponents.size(); ++i)
                if (init_field(*init, i) != init_field(want, i))
                    bad << "exec() inputs[" << k << "]." << kComponents[i] << ": got " << show(init_field(*init, i))
                        << ", want " << show(init_field(want, i)) << "\n";
        }
    }

    for (std::size_t i = 0; i < kComponents.size(); ++i) {
        const auto& got = component(result, i);
        std::string want_input;
        std::map<std::string, std::optional<std::string>> want_groups;
        if (expected.contains(kComponents[i])) {
            const json& c = expected[kComponents[i]];
            want_input = c["input"].get<std::string>();
            for (const auto& [k, v] : c["groups"].items())
                want_groups[k] = v.is_null() ? std::nullopt : std::optional<std::string>(v.get<std::string>());
        } else if (!listed(entry, "exactly_empty_components", kComponents[i])) {
            want_groups["0"] = "";
        }
        std::map<std::string, std::optional<std::string>> got_groups(got.groups.begin(), got.groups.end());
        if (got.input != want_input)
            bad << kComponents[i] << " input: got \"" << got.input << "\", want \"" << want_input << "\"\n";
        if (got_groups != want_groups || got_groups.size() != got.groups.size()) {
            bad << kComponents[i] << " groups: got {";
            for (const auto& [k, v] : got.groups) bad << k << ": " << show(v) << ", ";
            bad << "}, want {";
            for (const auto& [k, v] : want_groups) bad << k << ": " << show(v) << ", ";
            bad << "}\n";
        }
    }
    return bad.str();
}

TEST_P(UrlPatternData, Matches) {
    const auto& c = GetParam();
    const std::string report = run_entry(c.entry);
    if (known_failures().count(std::string(kDataFile) + ": " + c.name)) {
        EXPECT_FALSE(report.empty()) << c.name << " passes now; remove it from known_failures.txt";
    } else {
        EXPECT_TRUE(report.empty()) << "entry: " << c.entry.dump() << "\n" << report;
    }
}

std::string case_name(const testing::TestParamInfo<PatternCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Wpt, UrlPatternData, testing::ValuesIn(pattern_cases()), case_name);

TEST(UrlPatternWptData, IsPresent) {
    ASSERT_TRUE(std::filesystem::is_regular_file(kWptDir / kDataFile))
        << kDataFile << " not found in " << kWptDir << "; the URL Pattern data tests did not run";
    pattern_cases();
    EXPECT_EQ(load_error(), "") << kDataFile << " could not be read";
}

TEST(UrlPatternWptData, KnownFailuresNameRealEntries) {
    std::set<std::string> names;
    for (const auto& c : pattern_cases()) names.insert(std::string(kDataFile) + ": " + c.name);
    const std::string prefix = std::string(kDataFile) + ": ";
    for (const auto& entry : known_failures())
        if (entry.rfind(prefix, 0) == 0)
            EXPECT_TRUE(names.count(entry)) << "known_failures.txt names no such case: " << entry;
}

}  // namespace
