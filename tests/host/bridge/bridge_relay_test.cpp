// Bridge calls relayed from a frame's isolated world: the caller is the
// origin that world reports, never anything in the call text, and every
// call ends in an answer, a failure or (wrong key, page gone) nothing.
#include <gtest/gtest.h>

#include "host_fixture.hpp"

namespace veloria::host::testing {
namespace {

// Exercises calls that reach the host through the relay, where key and origin travel beside the
// message text. The call helper writes that text with the fixed ids 7 for success and 8 for
// failure, the relay helper delivers it and collects the answers, and answered reduces a single
// one to JSON. The kind of an answer matters as much as its content: Answer carries an id with a
// value or bytes, Unreadable a failure text, and None stands for a page that gets nothing.
class BridgeRelayTest : public HostTest {
protected:
    static std::string call(const std::string& cmd, const nlohmann::json& payload,
                            nlohmann::json extra = nlohmann::json::object()) {
        // Set after the caller's extra fields, so these four win over the same names in extra. The
        // default nlohmann::json sorts its keys on dump, which puts payload behind cmd, error, key
        // and origin.
        extra["cmd"] = cmd;
        extra["callback"] = 7;
        extra["error"] = 8;
        extra["payload"] = payload;
        return extra.dump();
    }

    // The answer's {id, value}, checked to be one Answer.
    static nlohmann::json answered(const std::vector<RelayAnswer>& answers) {
        EXPECT_EQ(answers.size(), 1u);
        // A non-void helper cannot use ASSERT, so after a failed check it returns JSON null; the
        // caller's comparison then fails without a missing answer being parsed.
        if (answers.size() != 1 || answers[0].kind != RelayAnswer::Kind::Answer) return nullptr;
        return nlohmann::json::parse(answers[0].text);
    }
};

TEST_F(BridgeRelayTest, OriginFromTheIsolatedWorldDecidesTheCaller) {
    const std::string host(definition::game_host());
    struct Case {
        std::string name;
        std::string origin;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"game_page", game_origin(), true},
        {"subdomain_frame", "https://play." + host, true},
        {"local_page", "http://velasset.localhost", true},
        {"plain_http", "http://" + host, false},
        {"other_site", "https://other.example", false},
        {"opaque", "null", false},
        {"empty", "", false},
        {"garbage", "not an origin", false},
    };
    // Each refused origin right after the admitted game page, and twice: an
    // admission speaks only for the origin that earned it.
    std::vector<Case> order;
    // For plain_http this gives game_page, plain_http, plain_http. The eight cases become 24
    // calls, and the second try of a refused origin shows that the first left nothing behind.
    for (const auto& c : cases) {
        order.push_back(cases.front());
        order.push_back(c);
        order.push_back(c);
    }
    for (const auto& c : order) {
        SCOPED_TRACE(c.name);
        auto answer = answered(relay(call("plugin:app|identifier", nlohmann::json::object()), c.origin));
        if (c.allowed) {
            // The id picks the page's callback: 7 settles the call as answered, 8 as failed.
            EXPECT_EQ(answer, (nlohmann::json{{"id", 7}, {"value", "com.brightmere.veloria"}}));
        } else {
            EXPECT_EQ(answer, (nlohmann::json{
                                  {"id", 8}, {"value", "Command plugin:app|identifier not allowed by ACL"}}));
        }
    }
}

TEST_F(BridgeRelayTest, PageTextCannotNameAnotherOrigin) {
    // Whatever the page wrote into the call, the world's origin holds: a
    // key in the text is ignored, and fields the head does not have make it
    // no call at all.
    const auto with_key = call("plugin:event|emit", {{"event", "probe"}, {"payload", 1}}, {{"key", key}});
    auto answer = answered(relay(with_key, "https://other.example"));
    EXPECT_EQ(answer["value"], "Command plugin:event|emit not allowed by ACL");
    for (const char* field : {"origin", "frame"}) {
        SCOPED_TRACE(field);
        const auto forged = call("plugin:event|emit", {{"event", "probe"}, {"payload", 1}},
                                 {{field, game_origin()}});
        auto answers = relay(forged, "https://other.example");
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].kind, RelayAnswer::Kind::Unreadable);
    }
}

TEST_F(BridgeRelayTest, WrongKeyRunsNothingEvenWithTheKeyInTheText) {
    // The text holds the right key, so a host that took it from there would run the command and
    // end fullscreen.
    const auto text = call("plugin:window|set_fullscreen", {{"label", "main"}, {"value", false}},
                           {{"key", key}});
    for (const std::string sent : {"AAAAAAAAAAAAAAAAAAAA", ""}) {
        SCOPED_TRACE(sent);
        ::testing::internal::CaptureStderr();
        auto answers = relay(text, game_origin(), sent);
        const std::string err = ::testing::internal::GetCapturedStderr();
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].kind, RelayAnswer::Kind::None);
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(err.find(key), std::string::npos);
    }
    EXPECT_FALSE(app->async_pool_started());
    EXPECT_TRUE(backend.window("main")->is_fullscreen());
}

TEST_F(BridgeRelayTest, CallsThatCannotBeReadStillEnd) {
    struct Case {
        std::string name;
        std::string text;
        RelayAnswer::Kind kind;
        std::string text_has;  // in the failure text, or in the answer's value
    };
    // What decides the kind is a readable error id. Without one there is no callback in the page
    // to tell, so the result is Unreadable; with error 8 even a call that lacks its cmd or has
    // callback -1 is answered, to id 8.
    const std::vector<Case> cases = {
        {"not_json", "{\"cmd\":", RelayAnswer::Kind::Unreadable, "not a JSON object"},
        {"not_object", "[1,2]", RelayAnswer::Kind::Unreadable, "not a JSON object"},
        {"too_large_without_a_head", std::string(kMaxChannelText + 1, ' '), RelayAnswer::Kind::Unreadable,
         "not a JSON object"},
        {"no_error_id", R"({"cmd":"plugin:app|name","callback":1})", RelayAnswer::Kind::Unreadable,
         "invalid `error`"},
        {"bad_callback", R"({"cmd":"plugin:app|name","callback":-1,"error":8})", RelayAnswer::Kind::Answer,
         "invalid `callback`"},
        {"no_cmd", R"({"callback":7,"error":8})", RelayAnswer::Kind::Answer, "invalid `cmd`"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto answers = relay(c.text, game_origin());
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].kind, c.kind);
        if (c.kind == RelayAnswer::Kind::Answer) {
            auto answer = nlohmann::json::parse(answers[0].text);
            EXPECT_EQ(answer["id"], 8);
            EXPECT_NE(answer["value"].get<std::string>().find(c.text_has), std::string::npos);
        } else {
            EXPECT_NE(answers[0].text.find(c.text_has), std::string::npos) << answers[0].text;
        }
    }
}

TEST_F(BridgeRelayTest, AnswerForAPageThatHasGoneIsNotDelivered) {
    std::vector<std::pair<int, RelayAnswer>> answers;
    // The tag ties an answer to its call, so the checks do not depend on the order of arrival.
    auto send = [&](int tag) {
        app->host_sink().relayed_call(
            "main", RelayedCall{key, game_origin(), call("plugin:window|is_fullscreen", {{"label", "main"}})},
            [&answers, tag](RelayAnswer answer) { answers.emplace_back(tag, std::move(answer)); });
    };
    // Window commands answer later, from the pool: the page navigates meanwhile.
    send(1);
    // Call 1 belongs to the page that this replaces and call 2 to the new one, though both carry
    // the same window label.
    app->host_sink().document_committed("main");
    send(2);
    // The dropped call still runs its callback, with None, so the count reaches two. Waiting for
    // both also keeps answers, captured by reference, alive until the callbacks are done.
    ASSERT_TRUE(backend.run_posted_until([&] { return answers.size() == 2; }));
    for (const auto& [tag, answer] : answers) {
        SCOPED_TRACE(tag);
        if (tag == 1) {
            EXPECT_EQ(answer.kind, RelayAnswer::Kind::None);
        } else {
            ASSERT_EQ(answer.kind, RelayAnswer::Kind::Answer);
            EXPECT_EQ(nlohmann::json::parse(answer.text), (nlohmann::json{{"id", 7}, {"value", true}}));
        }
    }
}

TEST_F(BridgeRelayTest, BytesAndPageTextComeBackAsData) {
    const auto id = core->store_channel_data("main", {1, 2, 200}).value();
    // Bytes 1, 2, 200 are 01 02 C8, whose 24 bits split into 0, 16, 11 and 8, the letters AQLI.
    // They come under bytes and not value, so the page can tell them from a text answer.
    EXPECT_EQ(answered(relay(call("plugin:channel|fetch", {{"id", id}}), game_origin())),
              (nlohmann::json{{"id", 7}, {"bytes", "AQLI"}}));

    // Quotes, a closing script tag and U+2028 could break a script that the answer was pasted
    // into; as JSON data they must parse back unchanged.
    const std::string nasty = "\"}); alert(1); ({\"</script>\u2028";
    auto answer = answered(relay(call("plugin:x|" + nasty, nullptr), game_origin()));
    EXPECT_EQ(answer["value"], "Command plugin:x|" + nasty + " not allowed by ACL");
}

}  // namespace
}  // namespace veloria::host::testing
