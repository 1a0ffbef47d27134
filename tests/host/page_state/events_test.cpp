// The event system through the bridge: who receives an emitted event, the
// close rule and drag events.
#include <gtest/gtest.h>

#include "host_fixture.hpp"

namespace veloria::host::testing {
namespace {

// Adds a second window, "other", on the same game page, so that a test can tell delivery to one
// web view from delivery to another. Tests pick the handler ids themselves and keep them distinct,
// because delivered() reports nothing but those ids.
class EventsTest : public HostTest {
protected:
    void SetUp() override {
        // The base setup comes first: it creates the application that opens the second window.
        HostTest::SetUp();
        open_window("other", game_page());
    }

    // Listens from the web view of `label`; returns the event id. Only window
    // "main" may call the bridge, so other windows' pages listen directly.
    std::uint64_t listen(const std::string& label, const std::string& event, nlohmann::json target,
                         std::uint64_t handler, bool holds_close = false) {
        // The id goes in as 0, and the one to use later is the id that listen returns. The label
        // is stored as owner and the game origin as origin, so the listener belongs to the same
        // kind of document as one registered through the bridge.
        if (label != "main") {
            return core->events()
                .listen(Listener{event, 0, EventTarget::from_json(target).value(), handler, label,
                                 game_origin(), holds_close})
                .value();
        }
        nlohmann::json args = {{"event", event}, {"target", target}, {"handler", handler}};
        // Sent only when true, so ordinary listeners also exercise a request without the argument.
        if (holds_close) args["holdsClose"] = true;
        auto response = http({.identifier = "plugin:event|listen",
                              .body = args.dump(),
                              .origin = game_origin(),  // the window's own page
                              .label = label});
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // this function.
        EXPECT_EQ(response.status, 200) << body_text(response);
        return nlohmann::json::parse(body_text(response)).get<std::uint64_t>();
    }

    // Handler ids of `event` delivered to the window so far.
    std::vector<std::uint64_t> delivered(const std::string& label, const std::string& event) {
        // Reads the window's whole script history, so results add up over a test; compare sizes
        // before and after to isolate one emit. A handler appears once for each call made to it.
        // The window must still be live, as the lookup gives null otherwise.
        std::vector<std::uint64_t> handlers;
        for (const auto& script : backend.window(label)->scripts()) {
            for (const auto& call : parse_event_delivery(script)) {
                if (call.value["event"] == event) handlers.push_back(call.id);
            }
        }
        return handlers;
    }
};

// Handlers 1 to 4 listen for "score" with different targets. Handler 5 listens for another event
// and must never show up in the results.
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
    // An emit to window main gives {1, 2}: handler 1 accepts any target and 2 names that window.
    // Handler 4 has the same label but the Webview kind, which is a different target, and 3 names
    // the other window. With no target, or with target Any, the listener's own target does not
    // matter and all four are reached.
    const std::vector<Case> cases = {
        {"global", "plugin:event|emit", nullptr, {1, 2, 4}, {3}},
        {"to_any", "plugin:event|emit_to", any, {1, 2, 4}, {3}},
        {"to_window_main", "plugin:event|emit_to", to_main, {1, 2}, {}},
        {"to_window_other", "plugin:event|emit_to", to_other, {1}, {3}},
        {"to_webview_main", "plugin:event|emit_to", to_webview_main, {1, 4}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The script history carries over from case to case, so only the handlers added after
        // these positions belong to this emit.
        auto before_main = delivered("main", "score").size();
        auto before_other = delivered("other", "score").size();
        nlohmann::json args = {{"event", "score"}, {"payload", {{"points", 10}}}};
        // The global emit must go out without a target argument, not with a null one.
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
    // The emit came last, so its delivery is the newest script in the window.
    auto calls = parse_event_delivery(backend.window("main")->scripts().back());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].id, 9u);
    // Two ids are in play: 9 is the page's handler, used to make the call, while the id inside the
    // value is the event id that listen returned. The braces {1, "two"} build a JSON array, as
    // they do not hold key and value pairs.
    EXPECT_EQ(calls[0].value, (nlohmann::json{{"event", "hello"}, {"id", id}, {"payload", {1, "two"}}}));
}

TEST_F(EventsTest, UnlistenStopsDelivery) {
    const auto id = listen("main", "tick", {{"kind", "Any"}}, 11);
    // Unlisten takes the event id returned by listen, not the handler id 11.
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
    // The target names window "other", yet the listener registered from main is reached: an app
    // listener is not tied to the window that registered it.
    http_json("plugin:event|emit_to", {{"event", "news"}, {"target", {{"kind", "Window"}, {"label", "other"}}}},
              game_origin());
    EXPECT_EQ(delivered("main", "news"), std::vector<std::uint64_t>{21});
    http_json("plugin:app|remove_listener", {{"event", "news"}, {"id", id}}, game_origin());
    http_json("plugin:event|emit", {{"event", "news"}}, game_origin());
    // The first delivery stays in the history, so a count of 1 means that the second emit added
    // nothing after the removal.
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
    // Each case breaks one rule and expects its exact message, so rewording an error means
    // changing this table. The large handler is 2 to the power 53, one more than the largest
    // integer up to which a JavaScript number is exact; it gets the same message as -1.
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

// The "any" case is delivered but does not hold the close, while "webview_main" is not even
// delivered, because the close event is aimed at the window and not at the web view of the same
// label.
TEST_F(EventsTest, CloseRule) {
    struct Case {
        std::string name;
        nlohmann::json target;      // null: no listener
        bool holds;
        // The expected answer of close_requested: true when the window may go at once, false when
        // the page decides.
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
        // Without this, the holding listener of the second case would still be there and would
        // keep the window open in the cases after it.
        core->events().clear();
        if (!c.target.is_null()) listen("main", "veloria:close-requested", c.target, 50, c.holds);
        const auto before = delivered("main", "veloria:close-requested").size();
        // The call only answers whether to close. The window itself stays, which is why its
        // scripts can be read next and the same window serves each case.
        EXPECT_EQ(app->host_sink().close_requested("main"), c.destroys);
        EXPECT_EQ(delivered("main", "veloria:close-requested").size() - before,
                  c.delivered_to_main ? 1u : 0u);
    }
}

TEST_F(EventsTest, CloseCommandFollowsTheCloseRule) {
    // Registered as holding the close and aimed at its own window, the one combination that leaves
    // the decision to the page.
    listen("other", "veloria:close-requested", {{"kind", "Window"}, {"label", "other"}}, 60, true);
    // The command is sent from main but names another window by label. It reports 200 even though
    // that window stays open, so success here means that the request was handled, not that the
    // window closed.
    auto kept = http_json("plugin:window|close", {{"label", "other"}}, "http://velasset.localhost");
    EXPECT_EQ(kept.status, 200);
    EXPECT_NE(backend.window("other"), nullptr) << "the page's listener decides";
    EXPECT_EQ(delivered("other", "veloria:close-requested"), std::vector<std::uint64_t>{60});

    // Main has no close listener, so it is destroyed at once. The answer must still arrive
    // although the window that made the call is gone.
    auto closed = http_json("plugin:window|close", {{"label", "main"}}, game_origin());
    EXPECT_EQ(closed.status, 200);
    EXPECT_EQ(backend.window("main"), nullptr);
    EXPECT_EQ(app->window_count(), 1u);
    EXPECT_FALSE(backend.quit_status) << "a window is left";
}

TEST_F(EventsTest, DestroyedWebViewLosesItsListeners) {
    listen("other", "ping", {{"kind", "Any"}}, 70);
    backend.window("other")->destroy();
    // Asks the event system itself, because a destroyed window can no longer be looked up for its
    // scripts.
    EXPECT_TRUE(core->events().reached("ping", nullptr).empty());
}

TEST_F(EventsTest, ANewDocumentDropsTheOldPagesListeners) {
    listen("main", "veloria:close-requested", {{"kind", "Window"}, {"label", "main"}}, 90, true);
    listen("main", "ping", {{"kind", "Any"}}, 91);
    listen("other", "ping", {{"kind", "Any"}}, 92);
    EXPECT_FALSE(app->host_sink().close_requested("main")) << "the page decides";

    // A new document in main removes both of its listeners, 90 and 91. The first changes the close
    // answer from false to true, and the second leaves 92 as the only listener for "ping".
    app->host_sink().document_committed("main");
    EXPECT_TRUE(app->host_sink().close_requested("main")) << "the page that decided is gone";
    const auto left = core->events().reached("ping", nullptr);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].owner, "other");
}

// The document is filled to one place below the limit. Each way of listening then takes the last
// place, is refused one more and gives the place back, so the next way starts from the same count.
TEST_F(EventsTest, ListenersPerDocumentAreLimited) {
    constexpr std::size_t kLimit = EventSystem::kMaxListenersPerDocument;
    const std::string full = "too many listeners: this page already has " + std::to_string(kLimit) +
                             "; remove one with unlisten first";
    const nlohmann::json any = {{"kind", "Any"}};
    // Every way a page listens (once is listen on the page side).
    struct Way {
        std::string name;
        std::string identifier;
        nlohmann::json args;
    };
    const std::vector<Way> ways = {
        {"listen", "plugin:event|listen", {{"event", "tick"}, {"target", any}, {"handler", 1}}},
        {"app_listener", "plugin:app|register_listener", {{"event", "tick"}, {"handler", 2}}},
    };
    // Spread over several events: the limit is per document, not per event.
    for (std::size_t i = 0; i + 1 < kLimit; ++i) listen("main", "e" + std::to_string(i % 7), any, 100 + i);
    // A document is counted by owner label and origin together. The loop before this uses seven
    // event names, e0 to e6, which all add to the one count.
    ASSERT_EQ(core->events().count("main", game_origin()), kLimit - 1);

    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        auto at_limit = http_json(way.identifier, way.args, game_origin());
        ASSERT_EQ(at_limit.status, 200) << body_text(at_limit);
        // The id of the listener that took the last place; removing it below is what makes room
        // again.
        const auto last = nlohmann::json::parse(body_text(at_limit)).get<std::uint64_t>();
        EXPECT_EQ(core->events().count("main", game_origin()), kLimit);

        // The same request as the one just accepted, so the full count is the only reason for the
        // refusal.
        auto over = http_json(way.identifier, way.args, game_origin());
        EXPECT_EQ(over.status, 400);
        EXPECT_EQ(body_text(over), full);
        EXPECT_EQ(core->events().count("main", game_origin()), kLimit) << "a refusal registers nothing";

        // Other documents keep their own count: another web view, and another
        // origin in the same web view.
        EXPECT_TRUE(core->events().listen("tick", EventTarget{}, 7, "other"));
        EXPECT_TRUE(core->events().listen(
            Listener{"tick", 0, EventTarget{}, 8, "main", "https://elsewhere.example"}));

        // Unlistening frees a place, the way it was registered.
        auto freed = way.name == "listen"
                         ? http_json("plugin:event|unlisten", {{"event", "tick"}, {"eventId", last}}, game_origin())
                         : http_json("plugin:app|remove_listener", {{"event", "tick"}, {"id", last}}, game_origin());
        ASSERT_EQ(freed.status, 200);
        EXPECT_EQ(core->events().count("main", game_origin()), kLimit - 1);
    }

    // The page going frees every place of its document; other web views keep theirs.
    listen("main", "tick", any, 3);
    // The listener added just before took the last place again, so this refusal proves that the
    // document is full before the new one is committed.
    ASSERT_EQ(http_json("plugin:event|listen", ways[0].args, game_origin()).status, 400);
    const auto others = core->events().count("other", game_origin());
    // The new document has the same label and origin as the old one, so its count must be reset
    // and not carried over, or the page could not listen after a reload.
    app->host_sink().document_committed("main", game_page());
    EXPECT_EQ(core->events().count("main", game_origin()), 0u);
    EXPECT_EQ(core->events().count("other", game_origin()), others);
    EXPECT_EQ(http_json("plugin:event|listen", ways[0].args, game_origin()).status, 200);
    backend.window("other")->destroy();
    EXPECT_EQ(core->events().count("other", game_origin()), 0u);
}

TEST_F(EventsTest, OneDeliveryScriptPerDocumentAndEmit) {
    const nlohmann::json any = {{"kind", "Any"}};
    // Interleaved registrations over three documents, and listeners this emit
    // does not reach.
    std::vector<std::uint64_t> main_ids;
    // Main gets handlers 11, 12 and 13 and the other window 21, 22 and 23, registered in turn. A
    // delivery that followed plain registration order across documents would mix the two groups.
    for (std::uint64_t handler : {11, 12, 13}) {
        main_ids.push_back(listen("main", "burst", any, handler));
        listen("other", "burst", any, handler + 10);
    }
    // Neither this listener nor the next may be reached: 19 waits for another event, and 18 lives
    // in main but is aimed at window "other", while the emit is aimed at main.
    listen("main", "quiet", any, 19);
    listen("main", "burst", {{"kind", "Window"}, {"label", "other"}}, 18);
    auto app_listener = http_json("plugin:app|register_listener", {{"event", "burst"}, {"handler", 14}},
                                  game_origin());
    ASSERT_EQ(app_listener.status, 200);
    main_ids.push_back(nlohmann::json::parse(body_text(app_listener)).get<std::uint64_t>());
    // The same web view but another origin, which makes it a third document that needs a script of
    // its own.
    ASSERT_TRUE(core->events().listen(Listener{"burst", 0, EventTarget{}, 31, "main", "https://elsewhere.example"}));

    // Adds 64 KiB of filler to a recognisable start, so that repeating the payload for each
    // handler would be costly as well as visible.
    const std::string marker = "payload-marker-" + std::string(64 * 1024, 'x');
    const auto main_before = backend.window("main")->scripts().size();
    const auto other_before = backend.window("other")->scripts().size();
    auto emitted = http_json("plugin:event|emit_to",
                             {{"event", "burst"}, {"target", {{"kind", "Window"}, {"label", "main"}}},
                              {"payload", {{"text", marker}}}},
                             game_origin());
    ASSERT_EQ(emitted.status, 200) << body_text(emitted);

    const auto& main = backend.window("main")->scripts();
    ASSERT_EQ(main.size() - main_before, 2u) << "one script for each of main's two documents";
    const auto& first = main[main_before];
    // The first and last positions are equal when the marker occurs once. That it occurs at all is
    // shown by the payload check in the loop below.
    EXPECT_EQ(first.find(marker), first.rfind(marker)) << "the payload is carried once";
    auto calls = parse_event_delivery(first);
    std::vector<std::uint64_t> handlers, ids;
    for (const auto& call : calls) {
        handlers.push_back(call.id);
        ids.push_back(call.value["id"].get<std::uint64_t>());
        EXPECT_EQ(call.value["payload"]["text"], marker);
    }
    EXPECT_EQ(handlers, (std::vector<std::uint64_t>{11, 12, 13, 14})) << "in registration order";
    // Both lists follow registration order, so comparing them whole also shows that each handler
    // is paired with its own event id.
    EXPECT_EQ(ids, main_ids);
    auto elsewhere = parse_event_delivery(main[main_before + 1]);
    ASSERT_EQ(elsewhere.size(), 1u);
    EXPECT_EQ(elsewhere[0].id, 31u);

    const auto& other = backend.window("other")->scripts();
    // Three handlers in this window still cost one script. App listener 14 is missing here because
    // it is delivered only to the document that registered it.
    ASSERT_EQ(other.size() - other_before, 1u);
    std::vector<std::uint64_t> other_handlers;
    for (const auto& call : parse_event_delivery(other.back())) other_handlers.push_back(call.id);
    EXPECT_EQ(other_handlers, (std::vector<std::uint64_t>{21, 22, 23}));
}

TEST_F(EventsTest, DragEventsReachTheWindowsPages) {
    for (auto name : {"veloria:drag-enter", "veloria:drag-over", "veloria:drag-drop", "veloria:drag-leave"}) {
        listen("main", name, {{"kind", "Window"}, {"label", "main"}}, 80);
    }
    // Listens for one of the four events with target Any, so it should see the drop although the
    // drag is over main.
    listen("other", "veloria:drag-drop", {{"kind", "Any"}}, 81);
    struct Case {
        DragKind kind;
        std::string event;
        nlohmann::json paths;
    };
    // Only Enter and Drop are expected to carry paths. Over and Leave must give an empty array,
    // even though the event passed in below holds the same two paths for every kind.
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
        // No posted tasks are run in between, so the script has to be evaluated before drag_event
        // returns.
        auto calls = parse_event_delivery(backend.window("main")->scripts().back());
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].value["event"], c.event);
        EXPECT_EQ(calls[0].value["payload"],
                  (nlohmann::json{{"paths", c.paths}, {"position", {{"x", 12.5}, {"y", 40}}}}));
    }
    // Handler 81 appears once after four drag events: the drop reached it, and it had not
    // registered for the other three.
    EXPECT_EQ(delivered("other", "veloria:drag-drop"), std::vector<std::uint64_t>{81});
}

}  // namespace
}  // namespace veloria::host::testing
