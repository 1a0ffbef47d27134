// Bridge calls over the channel object: answers are evaluated as
// runCallback(<id>, <JSON>) and carry page text only as data.
#include <gtest/gtest.h>

#include "host_fixture.hpp"

namespace veloria::host::testing {
namespace {

class BridgeChannelTest : public HostTest {};

TEST_F(BridgeChannelTest, SourceUrlDecidesTheCaller) {
    struct Case {
        std::string name;
        std::optional<std::string> source;
        bool allowed;
    };
    // The game host is accepted over https, also with a subdomain, a query or a fragment, and the
    // local asset origin is accepted over http. The game host over plain http is refused, so the
    // scheme counts as well as the host. An absent source means that no sender was named, and is
    // refused like a foreign one.
    const std::vector<Case> cases = {
        {"game_page_with_query", game_page() + "?level=3#top", true},
        {"subdomain_frame", "https://cdn." + std::string(definition::game_host()) + "/frame.html", true},
        {"local_page", "http://velasset.localhost/index.html", true},
        {"plain_http", "http://" + std::string(definition::game_host()) + "/hra/hra.html", false},
        {"other_site_frame", "https://ads.example/frame", false},
        {"unidentified", std::nullopt, false},
        {"opaque", "about:blank", false},
        {"garbage", "not a url", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // channel_message gives the call callback id 7 and error id 8 unless told otherwise, so
        // the id in the answer shows whether it succeeded or was refused.
        auto replies = channel(channel_message("plugin:app|identifier", nlohmann::json::object()), c.source);
        ASSERT_EQ(replies.size(), 1u);
        auto call = parse_run_callback(replies[0]);
        ASSERT_TRUE(call) << replies[0];
        if (c.allowed) {
            EXPECT_EQ(call->id, 7u);
            EXPECT_EQ(call->value, "com.brightmere.veloria");
        } else {
            EXPECT_EQ(call->id, 8u);
            EXPECT_EQ(call->value, "Command plugin:app|identifier not allowed by ACL");
        }
    }
}

TEST_F(BridgeChannelTest, PageTextComesBackAsData) {
    // Each text would do harm if pasted into a script unescaped: it closes the string and the
    // call, ends a script element, or breaks a literal across lines. U+2028 and U+2029 count as
    // line terminators in JavaScript. The last one checks that text outside ASCII survives.
    const std::vector<std::string> nasty = {
        "\"); alert(1); (\"",
        "</script><script>alert(1)</script>",
        "line\u2028separator\u2029paragraph",
        "back\\slash\nnew line\ttab",
        "ünïcödé 日本 😀",
    };
    for (const auto& text : nasty) {
        SCOPED_TRACE(text);
        // In a refusal text, built from the identifier the page sent.
        const std::string identifier = "plugin:x|" + text;
        // Without a source the call is sure to be refused, and the refusal quotes the identifier,
        // which brings the page's text into the answer.
        auto replies = channel(channel_message(identifier, nullptr), std::nullopt);
        ASSERT_EQ(replies.size(), 1u);
        // These two searches look at the script as it would be evaluated. The parsed value below
        // then shows that escaping changed the spelling and not the text.
        EXPECT_EQ(replies[0].find("</script"), std::string::npos);
        EXPECT_EQ(replies[0].find("\u2028"), std::string::npos);
        auto call = parse_run_callback(replies[0]);
        ASSERT_TRUE(call) << replies[0];
        EXPECT_EQ(call->value, "Command " + identifier + " not allowed by ACL");

        // In an event payload, delivered to a listener.
        channel(channel_message("plugin:event|listen",
                                {{"event", "say"}, {"target", {{"kind", "Any"}}}, {"handler", 40}}),
                game_page());
        // The text is placed both as a member and inside an array, next to a number and a null, so
        // the payload's structure is compared as well as its strings.
        const nlohmann::json payload = {{"text", text}, {"list", {text, 1, nullptr}}};
        channel(channel_message("plugin:event|emit", {{"event", "say"}, {"payload", payload}}), game_page());
        const auto& delivered = backend.window("main")->scripts();
        ASSERT_FALSE(delivered.empty());
        // One listener more on each round, all in the one script.
        auto events = parse_event_delivery(delivered.back());
        ASSERT_FALSE(events.empty()) << delivered.back();
        // The listeners of earlier rounds stay registered, all with handler 40. In the third round
        // the script therefore carries three deliveries, and each must hold this round's payload.
        for (const auto& event : events) {
            EXPECT_EQ(event.id, 40u);
            EXPECT_EQ(event.value["payload"], payload);
            EXPECT_EQ(event.value["event"], "say");
        }
    }
}

TEST_F(BridgeChannelTest, MalformedMessages) {
    struct Case {
        std::string name;
        std::string text;
        std::optional<std::uint64_t> answered_to;  // absent: no answer possible
        std::string value;
    };
    auto message = [&](nlohmann::json m) { return m.dump(); };
    // A complaint can be sent only to a usable error id. With error -2 or "2" there is nowhere to
    // send it and nothing is evaluated, whereas a callback of 1.5 beside error 2 is reported to id
    // 2. The cases that get as far as needing it carry the right key, so the key is not what fails
    // them.
    const std::vector<Case> cases = {
        {"not_json", "{\"cmd\":", std::nullopt, ""},
        {"not_object", "[1,2]", std::nullopt, ""},
        {"bad_error_id", message({{"cmd", "plugin:app|name"}, {"callback", 1}, {"error", -2}, {"key", key}}),
         std::nullopt, ""},
        {"string_error_id", message({{"cmd", "plugin:app|name"}, {"callback", 1}, {"error", "2"}, {"key", key}}),
         std::nullopt, ""},
        {"bad_callback_id", message({{"cmd", "plugin:app|name"}, {"callback", 1.5}, {"error", 2}, {"key", key}}),
         2, "invalid `callback`: expected a non-negative integer"},
        {"missing_cmd", message({{"callback", 1}, {"error", 2}, {"key", key}}), 2,
         "invalid `cmd`: expected the command identifier as a string"},
        {"payload_not_object", message({{"cmd", "plugin:event|emit"}, {"callback", 1}, {"error", 2},
                                        {"key", key}, {"payload", "x"}}),
         2, "arguments must be a JSON object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The game page is an admitted caller, so the expected texts come from checking the
        // message and not from the access rules.
        auto replies = channel(c.text, game_page());
        if (!c.answered_to) {
            EXPECT_TRUE(replies.empty());
            continue;
        }
        ASSERT_EQ(replies.size(), 1u);
        auto call = parse_run_callback(replies[0]);
        ASSERT_TRUE(call);
        EXPECT_EQ(call->id, *c.answered_to);
        EXPECT_EQ(call->value, c.value);
    }
}

TEST_F(BridgeChannelTest, WrongKeyEvaluatesNothing) {
    // Three ways to lack the key: a wrong string, a value of the wrong type, and, for null, no key
    // member at all.
    for (const nlohmann::json& sent : {nlohmann::json("AAAAAAAAAAAAAAAAAAAA"), nlohmann::json(5),
                                       nlohmann::json(nullptr)}) {
        SCOPED_TRACE(sent.dump());
        // The command would take the window out of fullscreen, which makes it visible at the end
        // of the test whether one of these messages was carried out.
        nlohmann::json m = {{"cmd", "plugin:window|set_fullscreen"}, {"callback", 1}, {"error", 2},
                            {"payload", {{"label", "main"}, {"value", false}}}};
        if (!sent.is_null()) m["key"] = sent;
        ::testing::internal::CaptureStderr();
        auto replies = channel(m.dump(), game_page());
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(replies.empty());
        // A rejected message leaves exactly one line on stderr, and the line must not give away
        // the real key.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(err.find(key), std::string::npos);
    }
    // Neither the worker pool nor the window shows a trace: the messages were dropped before a
    // command was started.
    EXPECT_FALSE(app->async_pool_started());
    EXPECT_TRUE(backend.window("main")->is_fullscreen());
}

TEST_F(BridgeChannelTest, WindowCommandAnswersThroughTheLoop) {
    // This command does not answer within the call itself, so the helper has to run the loop until
    // the script arrives.
    auto replies = channel(channel_message("plugin:window|is_fullscreen", {{"label", "main"}}),
                           game_page(), /*wait_for_answer=*/true);
    ASSERT_EQ(replies.size(), 1u);
    auto call = parse_run_callback(replies[0]);
    ASSERT_TRUE(call);
    EXPECT_EQ(call->id, 7u);
    EXPECT_EQ(call->value, true);
}

TEST_F(BridgeChannelTest, AnswerForAPageThatHasGoneIsDropped) {
    std::vector<std::string> replies;
    // The sink holds a reference to replies, which must outlive the calls still pending; that is
    // why the loop is run inside this test.
    auto sink = [&replies](std::string script) { replies.push_back(std::move(script)); };
    // Window commands answer later, from the pool: the page navigates meanwhile.
    app->host_sink().channel_message(
        "main", channel_message("plugin:window|is_fullscreen", {{"label", "main"}}, 11, 12),
        game_page(), sink);
    // The commit falls between the two calls, so ids 11 and 12 belong to the old document and 21
    // and 22 to the new one. The calls are otherwise alike, and the id alone tells which was
    // answered.
    app->host_sink().document_committed("main");
    app->host_sink().channel_message(
        "main", channel_message("plugin:window|is_fullscreen", {{"label", "main"}}, 21, 22),
        game_page(), sink);
    ASSERT_TRUE(backend.run_posted_until([&] { return !replies.empty(); }));
    // The predicate never holds, so this keeps running posted work for 300 ms more. Without it, a
    // late answer to the first call could go unnoticed.
    backend.run_posted_until([] { return false; }, std::chrono::milliseconds(300));
    ASSERT_EQ(replies.size(), 1u);
    auto call = parse_run_callback(replies[0]);
    ASSERT_TRUE(call);
    EXPECT_EQ(call->id, 21u) << "only the new page's call is answered";
}

TEST_F(BridgeChannelTest, BytesAnswerIsOneBase64String) {
    const auto id = core->store_channel_data("main", {1, 2, 200}).value();
    // Only the document it was kept for takes it.
    auto frame = channel(channel_message("plugin:channel|fetch", {{"id", id}}),
                         "https://play." + std::string(definition::game_host()) + "/");
    ASSERT_EQ(frame.size(), 1u);
    EXPECT_EQ(parse_run_callback(frame[0])->value, "channel data not found");
    // The refused fetch from the subdomain did not use up the data: the right page still gets it
    // under the same id.
    auto replies = channel(channel_message("plugin:channel|fetch", {{"id", id}}), game_page());
    ASSERT_EQ(replies.size(), 1u);
    // The bytes 01 02 C8 split into the six-bit groups 0, 16, 11 and 8, which Base64 writes as A,
    // Q, L and I.
    EXPECT_EQ(replies[0], "window.__veloriaShellCore.runBytesCallback(7, \"AQLI\")");
}

class SchemeFormChannelTest : public HostTest {
protected:
    SchemeFormChannelTest() : HostTest(/*scheme_form=*/true) {}
};

TEST_F(SchemeFormChannelTest, SchemeFormPagesAreLocal) {
    auto replies = channel(channel_message("plugin:app|name", nullptr), "velasset://localhost/index.html");
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(parse_run_callback(replies[0])->value, "Veloria");
}

}  // namespace
}  // namespace veloria::host::testing
