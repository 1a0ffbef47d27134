// What a hostile page can throw at the bridge: deep payloads, bodies it was
// never allowed to send, frames that listen, fake host events and other
// pages' channel data.
#include <gtest/gtest.h>

#include <algorithm>

#include "host/bridge/page_json.hpp"
#include "host_fixture.hpp"

namespace veloria::host::testing {
namespace {

// A depth of 3 gives "[[[]]]". Building the text directly avoids making and dumping a JSON tree
// 100,000 levels deep.
std::string nested_array(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

std::string emit_body(std::size_t depth) {
    return "{\"event\":\"deep\",\"payload\":" + nested_array(depth) + "}";
}

// The channel message the page scripts write, with `payload_text` as is.
std::string raw_channel_message(const std::string& key, const std::string& cmd,
                                const std::string& payload_text) {
    // The parts are joined without escaping, so key and cmd must not contain quotes or
    // backslashes. That also lets a test pass a payload that is not valid JSON.
    return "{\"cmd\":\"" + cmd + "\",\"callback\":7,\"error\":8,\"key\":\"" + key +
           "\",\"payload\":" + payload_text + "}";
}

// Adds a way to register a listener on the game page and to count what reaches it, so a test can
// tell a refused event from one that was delivered.
class BridgeHardeningTest : public HostTest {
protected:
    // A listener of the game page, so an emitted event is delivered too.
    void listen_for(const std::string& event) {
        auto response = http_json("plugin:event|listen",
                                  {{"event", event}, {"target", {{"kind", "Any"}}}, {"handler", 5}},
                                  game_origin());
        ASSERT_EQ(response.status, 200) << body_text(response);
    }

    // Counts the scripts that hold exactly one delivery, addressed to handler 5 as registered by
    // listen_for. A second listener for the same event would put two deliveries into one script,
    // which would then not be counted, so call listen_for once per event in a test.
    std::size_t deliveries() const {
        const auto& scripts = backend.window("main")->scripts();
        return std::count_if(scripts.begin(), scripts.end(), [](const std::string& script) {
            auto calls = parse_event_delivery(script);
            return calls.size() == 1 && calls[0].id == 5;
        });
    }
};

TEST_F(BridgeHardeningTest, NestingIsBoundedOnBothTransports) {
    listen_for("deep");
    const std::string too_deep = "the arguments are nested more than 128 levels deep";
    struct Case {
        std::size_t depth;
        bool accepted;
    };
    // depth counts the payload's arrays; the call's own object adds one level.
    for (const Case c : {Case{kMaxJsonDepth - 1, true}, Case{kMaxJsonDepth, false},
                         Case{100'000, false}}) {
        SCOPED_TRACE(c.depth);
        // Scripts pile up over the rounds, so each round compares against the count at its start.
        // An accepted depth adds two deliveries, one for each transport.
        const auto before = deliveries();
        auto response = http({.identifier = "plugin:event|emit", .body = emit_body(c.depth),
                              .origin = game_origin()});
        EXPECT_EQ(response.status, c.accepted ? 200 : 400);
        if (!c.accepted) EXPECT_EQ(body_text(response), too_deep);

        // The same body sits one object deeper here, inside the message itself, yet the limit must
        // fall at the same depth. The outer object is therefore not counted.
        auto replies = channel(raw_channel_message(key, "plugin:event|emit", emit_body(c.depth)),
                               game_page());
        ASSERT_EQ(replies.size(), 1u);
        auto answer = parse_run_callback(replies[0]);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->id, c.accepted ? 7u : 8u);
        if (!c.accepted) EXPECT_EQ(answer->value, too_deep);
        EXPECT_EQ(deliveries() - before, c.accepted ? 2u : 0u);
    }
}

TEST_F(BridgeHardeningTest, ARefusedCallerIsRefusedBeforeItsBodyIsRead) {
    // A body that would fail to decode: the refusal comes first, so it was
    // never looked at.
    const std::string garbage = "[" + nested_array(100'000) + ",";
    // One foreign site and the opaque origin "null" must both be turned away, over HTTP and over
    // the channel.
    for (const std::string& origin : {std::string("https://elsewhere.example"), std::string("null")}) {
        SCOPED_TRACE(origin);
        auto response = http({.identifier = "plugin:event|emit", .body = garbage, .origin = origin});
        EXPECT_EQ(response.status, 400);
        EXPECT_EQ(body_text(response), "Command plugin:event|emit not allowed by ACL");

        auto replies = channel(raw_channel_message(key, "plugin:event|emit", garbage), origin);
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(parse_run_callback(replies[0])->value, "Command plugin:event|emit not allowed by ACL");
    }
    // An admitted page gets the decoding error for the same body.
    auto response = http({.identifier = "plugin:event|emit", .body = garbage, .origin = game_origin()});
    // The body is both too deep and cut off after its comma. The nesting error wins, since the
    // limit is passed long before the end of the text is reached.
    EXPECT_EQ(body_text(response), "the arguments are nested more than 128 levels deep");
}

TEST_F(BridgeHardeningTest, ChannelHeadFieldsComeBeforeThePayload) {
    // The page scripts always write the payload last; a message that hides
    // its head after it is not read at all.
    const std::string reordered = "{\"payload\":{},\"cmd\":\"plugin:app|name\",\"callback\":7,\"error\":8,\"key\":\"" +
                                  key + "\"}";
    ::testing::internal::CaptureStderr();
    // Stderr is captured just to keep the report of the dropped message out of the test output;
    // its wording is not checked.
    EXPECT_TRUE(channel(reordered, game_page()).empty());
    ::testing::internal::GetCapturedStderr();
    // The order is right here, but cmd is an array where plain text belongs. The message gets no
    // answer, although its error id 8 would be usable.
    const std::string nested_head = "{\"cmd\":[\"plugin:app|name\"],\"callback\":7,\"error\":8,\"key\":\"" + key + "\"}";
    EXPECT_TRUE(channel(nested_head, game_page()).empty());
}

TEST_F(BridgeHardeningTest, OnlyTheTopDocumentListens) {
    struct Case {
        std::string name;
        std::optional<std::string> origin;
        std::string label;
        bool accepted;
    };
    const std::string frame_text =
        "event listeners are available to the window's top-level document only: this engine cannot "
        "deliver events to a frame";
    // The refused callers get the listener text and not the access one: they may use the bridge,
    // but the window's top document has another origin. Comparing origins is how a frame is told
    // from the page that contains it.
    const std::vector<Case> cases = {
        {"game_page", game_origin(), "main", true},
        {"game_subdomain_frame", "https://play." + std::string(definition::game_host()), "main", false},
        {"local_frame_in_game_page", "http://velasset.localhost", "main", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto response = http_json("plugin:event|listen",
                                  {{"event", "score"}, {"target", {{"kind", "Any"}}}, {"handler", 3}},
                                  c.origin);
        EXPECT_EQ(response.status, c.accepted ? 200 : 400);
        if (!c.accepted) EXPECT_EQ(body_text(response), frame_text);
    }
    // After a navigation the new document's origin is the one that listens.
    const std::string sub = "https://play." + std::string(definition::game_host());
    // The commit carries the new address, and its origin replaces the game page's as the one
    // allowed to listen. The path does not matter: sub is accepted without "/lobby".
    app->host_sink().document_committed("main", sub + "/lobby");
    auto listen_from = [&](const std::string& origin) {
        return http_json("plugin:event|listen",
                         {{"event", "score"}, {"target", {{"kind", "Any"}}}, {"handler", 3}}, origin)
            .status;
    };
    EXPECT_EQ(listen_from(sub), 200);
    // The origin that could listen before the navigation is now treated like a frame's.
    EXPECT_EQ(listen_from(game_origin()), 400);
    // The same rule over the channel, where the engine reports the sender's URL.
    auto replies = channel(channel_message("plugin:event|listen",
                                           {{"event", "x"}, {"target", {{"kind", "Any"}}}, {"handler", 3}}),
                           game_page());
    // The game page's address no longer matches the committed document, so the channel refuses it
    // with the same text as HTTP.
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(parse_run_callback(replies[0])->value, frame_text);
}

TEST_F(BridgeHardeningTest, PagesCannotEmitTheHostsEvents) {
    // Listening to a reserved name is allowed; emitting it is what gets refused. With a listener
    // in place, an emitted close request that slipped through would show up in the count at the
    // end.
    listen_for("veloria:close-requested");
    // The third name is there to show that the prefix decides, not a list of known host events.
    for (const std::string event : {"veloria:close-requested", "veloria:drag-drop", "veloria:anything"}) {
        for (const std::string identifier : {"plugin:event|emit", "plugin:event|emit_to"}) {
            SCOPED_TRACE(identifier + " " + event);
            auto response = http_json(identifier,
                                      {{"event", event},
                                       {"target", {{"kind", "Window"}, {"label", "main"}}},
                                       {"payload", {{"paths", {"/home/player/secret.txt"}}}}},
                                      game_origin());
            EXPECT_EQ(response.status, 400);
            EXPECT_EQ(body_text(response), "event names starting with `veloria:` are reserved for the host");
        }
    }
    // The refusals above concern the answer; this checks that the event was not delivered all the
    // same.
    EXPECT_EQ(deliveries(), 0u);
    // A page's own names with the word elsewhere pass.
    EXPECT_EQ(http_json("plugin:event|emit", {{"event", "my-veloria:ping"}}, game_origin()).status, 200);
}

TEST_F(BridgeHardeningTest, ChannelDataGoesOnlyToItsPage) {
    // The second window shows the same page with the same origin, so the label is the one thing
    // that differs between the two fetches.
    open_window("other", game_page());
    backend.random_source.clear();  // fresh bytes for every draw
    auto fetch = [&](const std::string& id, const std::string& label) {
        return body_text(http({.identifier = "plugin:channel|fetch",
                               .body = nlohmann::json{{"id", id}}.dump(),
                               .origin = game_origin(),
                               .label = label}));
    };
    const std::vector<std::uint8_t> data = {'o', 'k'};
    // Equal data is stored twice to show that the id does not depend on the content. The second
    // entry is left unfetched for the navigation check below.
    const auto first = core->store_channel_data("main", data).value();
    const auto second = core->store_channel_data("main", data).value();
    EXPECT_EQ(first.size(), 32u);
    EXPECT_NE(first, second);

    EXPECT_EQ(fetch(first, "other"), "channel data not found") << "another web view";
    // The failed attempt from the other window left the entry in place for its owner.
    EXPECT_EQ(fetch(first, "main"), "ok");
    // Even a commit of the same address counts as a new document, so a reload also ends the claim
    // to data kept for the page before it.
    app->host_sink().document_committed("main", game_page());
    EXPECT_EQ(fetch(second, "main"), "channel data not found") << "the page that got the id is gone";
    // The entry is removed from the store and not merely withheld, so data that was never fetched
    // does not pile up across navigations.
    EXPECT_FALSE(core->channel_data().contains(second));
}

}  // namespace
}  // namespace veloria::host::testing
