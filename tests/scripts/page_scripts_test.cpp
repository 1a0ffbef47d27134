/*
 * Checks the scripts the host registers for a page: which ones, in what order, and how values are
 * written into them. sample_input gives a complete input, a test changes the part it is about, and
 * build_script_list turns it into the list. Entries are then picked by position, so adding or
 * moving a script shifts the indexes in several tests. literal_after cuts a written value back out
 * of a rendered script. Several expectations are read from the source tree at run time, so the
 * tests need those files as well as the binary.
 */
#include "host/scripts/page_scripts.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "host/bridge/bridge.hpp"
#include "host/scripts/script_sources.hpp"
#include "main/scripts/hotkey_script.hpp"

namespace veloria::host {
namespace {

std::string read_source(const std::string& relative) {
    // Binary mode keeps line ends as they are, which the byte-for-byte comparisons need. A missing
    // file gives an empty string, so callers that rely on the text assert that it is not empty.
    std::ifstream in(std::string(VELORIA_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The WebView2 backend's channel object stands for a backend's channel script.
constexpr const char* kChannelScript = "src/host/windows/webview2/webview2_channel.js";

ScriptListInput sample_input() {
    ScriptListInput input;
    input.key = "0123456789abcdefghij";
    input.bridge_origin = "http://velbridge.localhost";
    input.channel_script = read_source(kChannelScript);
    input.window_label = "main";
    input.webview_label = "main";
    input.global_page_api = true;
    // Two distinct texts, so that the tests can see the given order kept at the end of the list.
    input.window_scripts = {{"/* first */", false}, {"/* second */", false}};
    return input;
}

// The literal the template placed after `name = `, e.g. `const key = "...";`.
std::string literal_after(const std::string& script, const std::string& declaration) {
    const auto start = script.find(declaration);
    // An empty result means that the declaration is missing; a written value has at least its two
    // quotes.
    if (start == std::string::npos) return {};
    const auto from = start + declaration.size();
    // The literal ends at the first `;` followed by a line break. A value cannot end it early,
    // because a line break inside it must be escaped.
    return script.substr(from, script.find(";\n", from) - from);
}

TEST(PageScripts, WebView2ChannelComesFirst) {
    const auto channel = read_source(kChannelScript);
    ASSERT_FALSE(channel.empty()) << kChannelScript;
    const auto list = build_script_list(sample_input());
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front().source, channel);
}

TEST(PageScripts, ListOrderWithEveryEntryMainFrameOnly) {
    const auto input = sample_input();
    const auto list = build_script_list(input);
    // Seven scripts of the host's own plus the two from sample_input.
    ASSERT_EQ(list.size(), 9u);
    EXPECT_EQ(list[0].source, input.channel_script);
    EXPECT_EQ(list[1].source, scripts::bootstrap());
    EXPECT_EQ(list[2].source, render_invoke_script(input.key, input.bridge_origin));
    // This script is rendered from the window and web view labels, so it is recognised by a word
    // in it and not by its full text.
    EXPECT_NE(list[3].source.find("metadata"), std::string::npos);
    EXPECT_EQ(list[4].source, scripts::bridge());
    EXPECT_EQ(list[5].source, scripts::menu_api());
    EXPECT_EQ(list[6].source, scripts::page_api());
    EXPECT_EQ(list[7].source, "/* first */");
    EXPECT_EQ(list[8].source, "/* second */");
    for (const auto& script : list) {
        EXPECT_TRUE(script.main_frame_only);
    }
}

TEST(PageScripts, FlagsAddAndDropTheirParts) {
    struct Case {
        bool freeze;
        bool page_api;
        std::size_t size;
    };
    // Freezing adds no entry, because its text goes into the bridge script at index 4. Dropping
    // the page API removes one, so 9 becomes 8 and the first window script moves up to index 6.
    for (const Case c : {Case{false, true, 9}, Case{true, true, 9}, Case{false, false, 8},
                         Case{true, false, 8}}) {
        SCOPED_TRACE(testing::Message() << "freeze " << c.freeze << ", page api " << c.page_api);
        auto input = sample_input();
        input.freeze_prototype = c.freeze;
        input.global_page_api = c.page_api;
        const auto list = build_script_list(input);
        ASSERT_EQ(list.size(), c.size);
        const auto& bridge = list[4].source;
        // rfind with position 0 is a starts-with test: the bridge text must stay whole and in
        // front, with the freezing code after it.
        EXPECT_EQ(bridge.rfind(scripts::bridge(), 0), 0u);
        EXPECT_EQ(bridge.find(scripts::freeze_prototype()) != std::string::npos, c.freeze);
        const bool has_api = std::any_of(list.begin(), list.end(), [](const DocumentScript& s) {
            return s.source == scripts::page_api();
        });
        EXPECT_EQ(has_api, c.page_api);
        EXPECT_EQ(list[6].source, c.page_api ? std::string(scripts::page_api()) : "/* first */");
    }
}

TEST(PageScripts, ValuesAreEmbeddedAsJsonLiteralsThatCannotBreakOut) {
    // Besides quotes, backslashes and tags, two values are themselves placeholder names. They must
    // come through unchanged, so text already filled in must not be searched for placeholders
    // again.
    const std::string hostile[] = {
        "plain",
        "quote\" + alert(1) + \"",
        "back\\slash\\",
        "</script><script>alert(1)</script>",
        "line\xE2\x80\xA8sep\xE2\x80\xA9par",
        "__VELORIA_BRIDGE_ORIGIN__",
        "__VELORIA_WEBVIEW_LABEL__",
        "new\nline",
    };
    for (const auto& value : hostile) {
        SCOPED_TRACE(value);
        auto input = sample_input();
        input.key = value;
        input.window_label = value;
        // Kept different from the value under test, so that a mix-up of the two labels shows.
        input.webview_label = "wv";
        const auto list = build_script_list(input);
        const std::pair<const std::string*, std::string> sites[] = {
            {&list[2].source, "const key = "},
            {&list[3].source, "const windowLabel = "},
        };
        for (const auto& [script, declaration] : sites) {
            const auto literal = literal_after(*script, declaration);
            ASSERT_FALSE(literal.empty()) << declaration;
            // Parsing must give back the exact value, while the literal itself may hold neither
            // `<`, which could close the script element, nor a raw line break or U+2028, which
            // older JavaScript treats as a line end inside a string.
            EXPECT_EQ(nlohmann::json::parse(literal).get<std::string>(), value);
            EXPECT_EQ(literal.find('<'), std::string::npos);
            EXPECT_EQ(literal.find('\n'), std::string::npos);
            EXPECT_EQ(literal.find("\xE2\x80\xA8"), std::string::npos);
        }
        // The neighbouring values in the same scripts must not be disturbed by the hostile one.
        EXPECT_EQ(literal_after(list[2].source, "const origin = "), "\"http://velbridge.localhost\"");
        EXPECT_EQ(literal_after(list[3].source, "const webviewLabel = "), "\"wv\"");
    }
}

TEST(PageScripts, StringLiteralEscapes) {
    const std::pair<std::string, std::string> cases[] = {
        {"main", "\"main\""},
        {"a\"b", "\"a\\\"b\""},
        {"a\\b", "\"a\\\\b\""},
        {"</script>", "\"\\u003c/script\\u003e\""},
        {"a&b", "\"a\\u0026b\""},
        {"\xE2\x80\xA8\xE2\x80\xA9", "\"\\u2028\\u2029\""},
        {"\xC3\xA9", "\"\\u00e9\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
        {"\x01\b\f\n\r\t\x7F", "\"\\u0001\\b\\f\\n\\r\\t\x7F\""},
        {"\xF0\x9F\x98\x80", "\"\\ud83d\\ude00\""},
        // ill-formed UTF-8 is replaced byte by byte, never passed through
        {"\xFF", "\"\\ufffd\""},
        {"\xC0\xAF", "\"\\ufffd\\ufffd\""},
        {"\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
        {"a\xE2\x80", "\"a\\ufffd\\ufffd\""},
        {"\xF4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(script_string_literal(text), expected) << text;
    }
}

TEST(PageScripts, InvokeScriptFollowsTheKey) {
    auto input = sample_input();
    const auto first = build_script_list(input)[2].source;
    // The same input must render the same text, so the difference below can come only from the new
    // key.
    EXPECT_EQ(build_script_list(input)[2].source, first);
    input.key = "another-key-00000000";
    const auto second = build_script_list(input)[2].source;
    EXPECT_NE(second, first);
    EXPECT_EQ(literal_after(second, "const key = "), "\"another-key-00000000\"");
    // An origin with a custom scheme must be written as it stands, just like an http one.
    input.bridge_origin = "velbridge://localhost";
    EXPECT_EQ(literal_after(build_script_list(input)[2].source, "const origin = "),
              "\"velbridge://localhost\"");
}

TEST(PageScripts, IsolatedChannelKeepsTheKeyOutOfThePageWorld) {
    auto input = sample_input();
    // A small template with both placeholders is enough to show that the isolated script gets the
    // key and the origin.
    input.isolated = IsolatedChannel{"velbridge",
                                     "const key = __VELORIA_BRIDGE_KEY__;\n"
                                     "const origin = __VELORIA_BRIDGE_ORIGIN__;\n"};
    const auto list = build_script_list(input);
    // The relay takes the place of the invoke script at index 2 and the isolated script is
    // inserted at 3, so the list grows from 9 to 10 and the later entries move down by one.
    ASSERT_EQ(list.size(), 10u);
    EXPECT_EQ(list[0].source, input.channel_script);
    EXPECT_EQ(list[2].source, scripts::relay());
    EXPECT_EQ(list[3].world, "velbridge");
    EXPECT_EQ(literal_after(list[3].source, "const key = "), "\"0123456789abcdefghij\"");
    EXPECT_EQ(literal_after(list[3].source, "const origin = "), "\"http://velbridge.localhost\"");
    EXPECT_NE(list[4].source.find("metadata"), std::string::npos);
    EXPECT_EQ(list[5].source, scripts::bridge());
    for (std::size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(list[i].main_frame_only);
        // Only the isolated script may hold the key. The others have an empty world name, which
        // stands for the page's own world, and are searched for the key below.
        if (i == 3) continue;
        EXPECT_EQ(list[i].world, "");
        EXPECT_EQ(list[i].source.find(input.key), std::string::npos);
    }
}

TEST(PageScripts, EmbeddedTextsAreTheFilesByteForByte) {
    const std::pair<std::string_view, std::string> cases[] = {
        {scripts::bridge(), "src/host/scripts/bridge.js"},
        {scripts::invoke_template(), "src/host/scripts/invoke.js"},
        {scripts::relay(), "src/host/scripts/relay.js"},
        {main::fullscreen_hotkey_script(), "src/main/scripts/fullscreen_hotkey.js"},
    };
    for (const auto& [embedded, file] : cases) {
        const auto text = read_source(file);
        // Without this, a wrong path would pass whenever the embedded text was empty too.
        ASSERT_FALSE(text.empty()) << file;
        EXPECT_EQ(embedded, text) << file;
    }
}

TEST(PageScripts, ScriptsMeasureCallsByTheHostsLimits) {
    // The page refuses what the host would: same numbers, same text.
    const auto bridge = read_source("src/host/scripts/bridge.js");
    // The script is searched as plain text, so a changed number fails, and so does a new name or
    // spacing around it.
    EXPECT_NE(bridge.find("const maxPayload = " + std::to_string(kMaxCallPayload) + ";"), std::string::npos);
    EXPECT_NE(bridge.find("'" + std::string(kCallTooLarge) + "'"), std::string::npos);
    const auto isolated = read_source("src/host/gtk/isolated_bridge.js");
    // This script limits the length of encoded text and not of bytes. Base64 writes four
    // characters for every three bytes, so its limit is the head text plus the encoded length of
    // the largest payload, spelled out as a sum.
    EXPECT_NE(isolated.find("const maxText = " + std::to_string(kMaxHeadText) + " + " +
                            std::to_string(base64_length(kMaxCallPayload)) + ";"),
              std::string::npos);
    EXPECT_NE(isolated.find("'" + std::string(kCallTooLarge) + "'"), std::string::npos);
}

}  // namespace
}  // namespace veloria::host
