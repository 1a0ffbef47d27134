// The event system through the bridge: who receives an emitted event, the
// close rule and drag events.
#include <gtest/gtest.h>

#include "host_fixture.hpp"

namespace veloria::host::testing {
namespace {

class EventsTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        open_window("other", game_page());
    }

    // Listens from the web view of `label`; returns the event id. Only window
    // "main" may call the bridge, so other windows' pages listen directly.
    std::uint64_t listen(const std::string& label, const std::string& event, nlohmann::json target,
                         std::uint64_t handler, bool holds_close = false) {
        if (label != "main") {
            return core->events().listen(Listener{event, 0, EventTarget::from_json(target).value(), handler,
                                                  label, game_origin(), holds_close});
        }
        nlohmann::json args = {{"event", event}, {"target", target}, {"handler", handler}};
        if (holds_close) args["holdsClose"] = true;
        auto response = http({.identifier = "plugin:event|listen",
                              .body = args.dump(),
                              .origin = game_origin(),  // the window's own page
                              .label = label});
        EXPECT_EQ(response.status, 200) << body_text(response);
        return nlohmann::json::parse(body_text(response)).get<std::uint64_t>();
    }

    // Handler ids of `event` delivered to the window so far.
    std::vector<std::uint64_t> delivered(const std::string& label, const std::string& event) {
        std::vector<std::uint64_t> handlers;
        for (const auto& script : backend.window(label)->scripts()) {
            auto call = parse_run_callback(script);
            if (call && call->value["event"] == event) handlers.push_back(call->id);
        }
        return handlers;
    }
};

TEST_F(EventsTest, EmitsReachMatchingListeners) {
    const nlohmann::json any = {{"kind", "Any"}};
    const nlohmann::json to_main = {{"kind", "Window"}, {"label", "main"}};
    const nlohmann::json to_other = {{"kind", "Window"}, {"label", "other"}};
    const nlohmann::json to_webview_main = {{"kind", "Webview"}, {"label", "main"}};
    listen("main", "score", any, 1);
    listen("main", "score", to_main, 2);
    listen("other", "score", to_other, 3);
    listen("main", "score", to_webview_main, 4);
    listen("main", "level", any, 5);

    struct Case {
        std::string name;
        std::string identifier;
        nlohmann::json target;  // null for a global emit
        std::vector<std::uint64_t> main;
        std::vector<std::uint64_t> other;
    };
    const std::vector<Case> cases = {
        {"global", "plugin:event|emit", nullptr, {1, 2, 4}, {3}},
        {"to_any", "plugin:event|emit_to", any, {1, 2, 4}, {3}},
        {"to_window_main", "plugin:event|emit_to", to_main, {1, 2}, {}},
        {"to_window_other", "plugin:event|emit_to", to_other, {1}, {3}},
        {"to_webview_main", "plugin:event|emit_to", to_webview_main, {1, 4}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto before_main = delivered("main", "score").size();
        auto before_other = delivered("other", "score").size();
        nlohmann::json args = {{"event", "score"}, {"payload", {{"points", 10}}}};
        if (!c.target.is_null()) args["target"] = c.target;
        auto response = http_json(c.identifier, args, game_origin());
        ASSERT_EQ(response.status, 200) << body_text(response);
        auto main = delivered("main", "score");
        auto other = delivered("other", "score");
        EXPECT_EQ(std::vector<std::uint64_t>(main.begin() + before_main, main.end()), c.main);
        EXPECT_EQ(std::vector<std::uint64_t>(other.begin() + before_other, other.end()), c.other);
    }
}

TEST_F(EventsTest, DeliveryCarriesEventIdAndPayload) {
    const auto id = listen("main", "hello", {{"kind", "Any"}}, 9);
    http_json("plugin:event|emit", {{"event", "hello"}, {"payload", {1, "two"}}}, game_origin());
    auto call = parse_run_callback(backend.window("main")->scripts().back());
    ASSERT_TRUE(call);
    EXPECT_EQ(call->id, 9u);
    EXPECT_EQ(call->value, (nlohmann::json{{"event", "hello"}, {"id", id}, {"payload", {1, "two"}}}));
}

TEST_F(EventsTest, UnlistenStopsDelivery) {
    const auto id = listen("main", "tick", {{"kind", "Any"}}, 11);
    auto response = http_json("plugin:event|unlisten", {{"event", "tick"}, {"eventId", id}}, game_origin());
    EXPECT_EQ(response.status, 200);
    http_json("plugin:event|emit", {{"event", "tick"}}, game_origin());
    EXPECT_TRUE(delivered("main", "tick").empty());
}

TEST_F(EventsTest, AppListenersAreAppWide) {
    auto response = http_json("plugin:app|register_listener", {{"event", "news"}, {"handler", 21}},
                              game_origin());
    ASSERT_EQ(response.status, 200);
    const auto id = nlohmann::json::parse(body_text(response)).get<std::uint64_t>();
    http_json("plugin:event|emit_to", {{"event", "news"}, {"target", {{"kind", "Window"}, {"label", "other"}}}},
              game_origin());
    EXPECT_EQ(delivered("main", "news"), std::vector<std::uint64_t>{21});
    http_json("plugin:app|remove_listener", {{"event", "news"}, {"id", id}}, game_origin());
    http_json("plugin:event|emit", {{"event", "news"}}, game_origin());
    EXPECT_EQ(delivered("main", "news").size(), 1u);
}

TEST_F(EventsTest, BadArgumentsAreRejected) {
    struct Case {
        std::string name;
        std::string identifier;
        nlohmann::json args;
        std::string text;
    };
    const std::string name_rule = "invalid event name: only letters, digits, '-', '/', ':' and '_' are allowed";
    const std::vector<Case> cases = {
        {"empty_name", "plugin:event|emit", {{"event", ""}}, name_rule},
        {"space", "plugin:event|emit", {{"event", "a b"}}, name_rule},
        {"dot", "plugin:event|emit", {{"event", "a.b"}}, name_rule},
        {"quote", "plugin:event|emit", {{"event", "a\"b"}}, name_rule},
        {"name_not_string", "plugin:event|emit", {{"event", 3}}, "argument `event` must be a string"},
        {"no_target", "plugin:event|emit_to", {{"event", "a"}}, "missing argument `target`"},
        {"bad_kind", "plugin:event|emit_to", {{"event", "a"}, {"target", {{"kind", "Tab"}}}},
         "unknown event target kind `Tab`"},
        {"window_without_label", "plugin:event|emit_to", {{"event", "a"}, {"target", {{"kind", "Window"}}}},
         "event target of kind Window needs a valid `label`"},
        {"negative_handler", "plugin:event|listen",
         {{"event", "a"}, {"target", {{"kind", "Any"}}}, {"handler", -1}},
         "argument `handler` must be a non-negative integer"},
        {"huge_handler", "plugin:event|listen",
         {{"event", "a"}, {"target", {{"kind", "Any"}}}, {"handler", 9007199254740992ull}},
         "argument `handler` must be a non-negative integer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto response = http_json(c.identifier, c.args, game_origin());
        EXPECT_EQ(response.status, 400);
        EXPECT_EQ(body_text(response), c.text);
    }
}

TEST_F(EventsTest, CloseRule) {
    struct Case {
        std::string name;
        nlohmann::json target;      // null: no listener
        bool holds;
        bool destroys;
        bool delivered_to_main;
    };
    // Only close handling made for it, aimed at the window itself, lets the
    // page decide; every other listener only observes.
    const std::vector<Case> cases = {
        {"no_listener", nullptr, false, true, false},
        {"window_main_holding", {{"kind", "Window"}, {"label", "main"}}, true, false, true},
        {"window_main_passive", {{"kind", "Window"}, {"label", "main"}}, false, true, true},
        {"any", {{"kind", "Any"}}, false, true, true},
        {"window_other", {{"kind", "Window"}, {"label", "other"}}, false, true, false},
        {"webview_main", {{"kind", "Webview"}, {"label", "main"}}, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        core->events().clear();
        if (!c.target.is_null()) listen("main", "veloria:close-requested", c.target, 50, c.holds);
        const auto before = delivered("main", "veloria:close-requested").size();
        EXPECT_EQ(app->host_sink().close_requested("main"), c.destroys);
        EXPECT_EQ(delivered("main", "veloria:close-requested").size() - before,
                  c.delivered_to_main ? 1u : 0u);
    }
}

TEST_F(EventsTest, CloseCommandFollowsTheCloseRule) {
    listen("other", "veloria:close-requested", {{"kind", "Window"}, {"label", "other"}}, 60, true);
    auto kept = http_json("plugin:window|close", {{"label", "other"}}, "http://velasset.localhost");
    EXPECT_EQ(kept.status, 200);
    EXPECT_NE(backend.window("other"), nullptr) << "the page's listener decides";
    EXPECT_EQ(delivered("other", "veloria:close-requested"), std::vector<std::uint64_t>{60});

    auto closed = http_json("plugin:window|close", {{"label", "main"}}, game_origin());
    EXPECT_EQ(closed.status, 200);
    EXPECT_EQ(backend.window("main"), nullptr);
    EXPECT_EQ(app->window_count(), 1u);
    EXPECT_FALSE(backend.quit_status) << "a window is left";
}

TEST_F(EventsTest, DestroyedWebViewLosesItsListeners) {
    listen("other", "ping", {{"kind", "Any"}}, 70);
    backend.window("other")->destroy();
    EXPECT_TRUE(core->events().reached("ping", nullptr).empty());
}

TEST_F(EventsTest, ANewDocumentDropsTheOldPagesListeners) {
    listen("main", "veloria:close-requested", {{"kind", "Window"}, {"label", "main"}}, 90, true);
    listen("main", "ping", {{"kind", "Any"}}, 91);
    listen("other", "ping", {{"kind", "Any"}}, 92);
    EXPECT_FALSE(app->host_sink().close_requested("main")) << "the page decides";

    app->host_sink().document_committed("main");
    EXPECT_TRUE(app->host_sink().close_requested("main")) << "the page that decided is gone";
    const auto left = core->events().reached("ping", nullptr);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].owner, "other");
}

TEST_F(EventsTest, DragEventsReachTheWindowsPages) {
    for (auto name : {"veloria:drag-enter", "veloria:drag-over", "veloria:drag-drop", "veloria:drag-leave"}) {
        listen("main", name, {{"kind", "Window"}, {"label", "main"}}, 80);
    }
    listen("other", "veloria:drag-drop", {{"kind", "Any"}}, 81);
    struct Case {
        DragKind kind;
        std::string event;
        nlohmann::json paths;
    };
    const std::vector<Case> cases = {
        {DragKind::Enter, "veloria:drag-enter", {"/tmp/a.png", "/tmp/b c.txt"}},
        {DragKind::Over, "veloria:drag-over", nlohmann::json::array()},
        {DragKind::Drop, "veloria:drag-drop", {"/tmp/a.png", "/tmp/b c.txt"}},
        {DragKind::Leave, "veloria:drag-leave", nlohmann::json::array()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        DragEvent event{c.kind, {"/tmp/a.png", "/tmp/b c.txt"}, 12.5, 40};
        app->host_sink().drag_event("main", event);
        auto call = parse_run_callback(backend.window("main")->scripts().back());
        ASSERT_TRUE(call);
        EXPECT_EQ(call->value["event"], c.event);
        EXPECT_EQ(call->value["payload"],
                  (nlohmann::json{{"paths", c.paths}, {"position", {{"x", 12.5}, {"y", 40}}}}));
    }
    EXPECT_EQ(delivered("other", "veloria:drag-drop"), std::vector<std::uint64_t>{81});
}

}  // namespace
}  // namespace veloria::host::testing
