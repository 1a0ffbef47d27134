// Closing a window: only close handling made for it holds a close, the page
// answers once, and a page that cannot answer (hung, gone, crashed) never
// holds the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "host_fixture.hpp"

namespace veloria::host::testing {
namespace {

class ClosingTest : public HostTest {
protected:
    void SetUp() override {
        // The base setup has to come first, since opening a window needs the running application.
        HostTest::SetUp();
        open_window("other", game_page());  // so closing main does not end the run
    }

    // The origin can be changed so that a test can speak as a document other than the page of
    // `main`.
    SchemeResponse page_call(const std::string& cmd, const nlohmann::json& args,
                             const std::string& origin = game_origin()) {
        return http({.identifier = cmd, .body = args.dump(), .origin = origin});
    }

    // Registers the one kind of listener that may hold a close: for the close event, aimed at the
    // caller's own window, with `holdsClose` true. Without this call a close request goes straight
    // through.
    void hold_closes() {
        auto response = page_call("plugin:event|listen",
                                  {{"event", "veloria:close-requested"},
                                   {"target", {{"kind", "Window"}, {"label", "main"}}},
                                   {"handler", 40},
                                   {"holdsClose", true}});
        ASSERT_EQ(response.status, 200) << body_text(response);
    }

    // Sends the page's answer, "close" or "prevent", through the ordinary close command with an
    // extra `answer` argument.
    SchemeResponse answer(const std::string& what, const std::string& origin = game_origin()) {
        return page_call("plugin:window|close", {{"label", "main"}, {"answer", what}}, origin);
    }

    // Counts deliveries of the close event since the window was opened, one for each listener
    // reached, so a single request heard by four listeners counts as 4. The window must still be
    // open, because its scripts are read through the lookup.
    std::size_t asked() {
        std::size_t count = 0;
        for (const auto& script : backend.window("main")->scripts()) {
            for (const auto& call : parse_event_delivery(script)) {
                if (call.value["event"] == "veloria:close-requested") ++count;
            }
        }
        return count;
    }

    bool open() { return backend.window("main") != nullptr; }

    // A new window `main` for the next case, nothing left of the last one.
    void fresh_main() {
        // The order matters. The old window is destroyed, the posted work finishes its removal,
        // and the delayed work uses up any close wait left over. Only then is the label taken
        // again, so that an old wait cannot close the new window.
        if (open()) backend.window("main")->destroy();
        backend.run_posted();
        backend.run_delayed();
        open_window("main", game_page());
    }

    bool waits_for(std::chrono::milliseconds wait) {
        // Looks for the wait among all pending ones, so other delayed work does not disturb the
        // check.
        const auto waits = backend.delayed_waits();
        return std::find(waits.begin(), waits.end(), wait) != waits.end();
    }
};

TEST_F(ClosingTest, PassiveListenersObserveWithoutHolding) {
    const std::vector<nlohmann::json> passive = {
        {{"event", "veloria:close-requested"}, {"target", {{"kind", "Window"}, {"label", "main"}}}, {"handler", 1}},
        {{"event", "veloria:close-requested"}, {"target", {{"kind", "Any"}}}, {"handler", 2}},
        {{"event", "veloria:close-requested"}, {"target", {{"kind", "Window"}, {"label", "main"}}}, {"handler", 3},
         {"holdsClose", false}},
    };
    for (const auto& args : passive) ASSERT_EQ(page_call("plugin:event|listen", args).status, 200);
    ASSERT_EQ(page_call("plugin:app|register_listener", {{"event", "veloria:close-requested"}, {"handler", 4}}).status, 200);
    // True means that the window may close at once. None of the four listeners asked to hold it:
    // leaving `holdsClose` out and setting it to false count the same.
    EXPECT_TRUE(app->host_sink().close_requested("main"));
    EXPECT_EQ(asked(), 4u) << "every listener hears of the close";
}

TEST_F(ClosingTest, OnlyTheWindowsOwnCloseHandlingMayHold) {
    const std::string refusal =
        "`holdsClose` is for a `veloria:close-requested` listener aimed at the caller's own window";
    // Each row breaks one condition: another event, any target, another window, and the web view
    // instead of the window, even though its label is right.
    const std::vector<nlohmann::json> cases = {
        {{"event", "ping"}, {"target", {{"kind", "Window"}, {"label", "main"}}}},
        {{"event", "veloria:close-requested"}, {"target", {{"kind", "Any"}}}},
        {{"event", "veloria:close-requested"}, {"target", {{"kind", "Window"}, {"label", "other"}}}},
        {{"event", "veloria:close-requested"}, {"target", {{"kind", "Webview"}, {"label", "main"}}}},
    };
    // Takes a copy of each row, since the handler and the flag are added to it here.
    for (auto args : cases) {
        SCOPED_TRACE(args.dump());
        args["handler"] = 5;
        args["holdsClose"] = true;
        auto response = page_call("plugin:event|listen", args);
        EXPECT_EQ(response.status, 400);
        EXPECT_EQ(body_text(response), refusal);
    }
    // The target and event are right in this one, and only the type is wrong: the number 1 is not
    // accepted as true.
    auto not_boolean = page_call("plugin:event|listen", {{"event", "veloria:close-requested"},
                                                         {"target", {{"kind", "Window"}, {"label", "main"}}},
                                                         {"handler", 5}, {"holdsClose", 1}});
    EXPECT_EQ(body_text(not_boolean), "argument `holdsClose` must be a boolean");
    // The refused calls must have left no holding listener behind, so the close is not held.
    EXPECT_TRUE(app->host_sink().close_requested("main"));
}

TEST_F(ClosingTest, AnUnansweredCloseClosesAfterTheWait) {
    hold_closes();
    EXPECT_FALSE(app->host_sink().close_requested("main")) << "the page is asked";
    // A second request during the wait is held too but sends the page nothing new, so the count
    // below stays at 1.
    EXPECT_FALSE(app->host_sink().close_requested("main")) << "asked once, not twice";
    EXPECT_EQ(asked(), 1u);
    EXPECT_TRUE(waits_for(ApplicationCore::kCloseWait));
    // Lets the close wait run out without an answer from the page.
    backend.run_delayed();
    EXPECT_FALSE(open()) << "no answer: the player's close wins";
}

TEST_F(ClosingTest, TheCloseWaitIsConfigurable) {
    // Set before the request, as the wait is started when the page is asked. The default must not
    // be pending as well, which the last check shows.
    core->set_close_wait(std::chrono::milliseconds(20));
    hold_closes();
    EXPECT_FALSE(app->host_sink().close_requested("main"));
    EXPECT_TRUE(waits_for(std::chrono::milliseconds(20)));
    EXPECT_FALSE(waits_for(ApplicationCore::kCloseWait));
}

TEST_F(ClosingTest, ThePageAnswers) {
    struct Case {
        std::string name;
        std::vector<std::string> answers;  // in order, after the request
        bool open_after_answers;
        bool open_after_wait;
    };
    // The third row is a page that first keeps its window, for example to save, and closes it
    // later itself. That second answer is accepted although the "prevent" has already settled the
    // request.
    const std::vector<Case> cases = {
        {"close", {"close"}, false, false},
        {"prevent_keeps_the_window", {"prevent"}, true, true},
        {"prevent_then_finish", {"prevent", "close"}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_main();
        hold_closes();
        ASSERT_FALSE(app->host_sink().close_requested("main"));
        for (const auto& what : c.answers) {
            auto response = answer(what);
            EXPECT_EQ(response.status, 200) << body_text(response);
        }
        // An accepted answer closes the window on the loop, so the posted work has to run before
        // the state is checked.
        backend.run_posted();
        EXPECT_EQ(open(), c.open_after_answers);
        // Goes past the close wait. A window kept by "prevent" must stay open, so the wait of a
        // settled request no longer has an effect.
        backend.run_delayed();
        EXPECT_EQ(open(), c.open_after_wait);
        // Counting needs an open window, so for a closed one the expected value 1 is put in its
        // place and the check says nothing.
        EXPECT_EQ(c.open_after_wait ? asked() : 1u, 1u) << "never asked again";
    }
}

TEST_F(ClosingTest, APreventedCloseIsAskedAgainOnTheNextRequest) {
    hold_closes();
    ASSERT_FALSE(app->host_sink().close_requested("main"));
    ASSERT_EQ(answer("prevent").status, 200);
    // "prevent" settled only the first request. This one asks the page anew, which brings the
    // count to 2, and it starts a wait of its own that closes the window when it runs out.
    EXPECT_FALSE(app->host_sink().close_requested("main"));
    EXPECT_EQ(asked(), 2u);
    backend.run_delayed();
    EXPECT_FALSE(open()) << "the second request went unanswered";
}

TEST_F(ClosingTest, AnswersFromAnotherDocument) {
    // A subdomain of the game host, standing for a frame inside the page of `main`.
    const std::string frame = "https://play." + std::string(definition::game_host());
    hold_closes();
    // No request pending: a "prevent" answers nothing.
    auto early = answer("prevent");
    EXPECT_EQ(body_text(early), "window `main` has no close request waiting for an answer");
    ASSERT_FALSE(app->host_sink().close_requested("main"));

    // Refused because of where it comes from, although a request is pending now. The request stays
    // open and still waits for the page.
    auto prevented = answer("prevent", frame);
    EXPECT_EQ(body_text(prevented), "only the page of window `main` may answer its close requests");
    // A frame's "close" is a plain request, which the asked page decides.
    EXPECT_EQ(answer("close", frame).status, 200);
    backend.run_posted();
    EXPECT_TRUE(open());
    EXPECT_EQ(asked(), 1u);
    // The wait started by the first request is still running, and when it ends the window closes.
    backend.run_delayed();
    EXPECT_FALSE(open()) << "the frame's prevent did not count";
}

TEST_F(ClosingTest, APageThatCannotAnswerHoldsNothing) {
    struct Case {
        std::string name;
        // Tells the application what happened to the page, through the same sink the platform
        // reports to.
        std::function<void(HostSink&)> report;
    };
    // Four ways for a page to lose its chance to answer: its web view closed, it stopped
    // responding, its renderer ended, or another document took its place. In the last case the new
    // page has not registered any close handling.
    const std::vector<Case> cases = {
        {"window_close", [](HostSink& sink) { sink.page_closed("main"); }},
        {"unresponsive", [](HostSink& sink) { sink.page_responsive("main", false); }},
        {"renderer_gone", [](HostSink& sink) { sink.renderer_gone("main", game_page()); }},
        {"new_document", [](HostSink& sink) { sink.document_committed("main", game_page()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reported while the page is asked: the close goes ahead.
        fresh_main();
        hold_closes();
        ASSERT_FALSE(app->host_sink().close_requested("main"));
        c.report(app->host_sink());
        // Only posted work runs here, not the delayed work, so the window closes because of the
        // report and not because the wait ran out.
        backend.run_posted();
        EXPECT_FALSE(open());

        // Reported before: the next close is not held.
        fresh_main();
        hold_closes();
        c.report(app->host_sink());
        backend.run_posted();
        // With no close pending the report alone must not close the window. It only removes the
        // hold, so the next request is let through at once.
        EXPECT_TRUE(open());
        EXPECT_TRUE(app->host_sink().close_requested("main"));
    }
}

TEST_F(ClosingTest, AResponsivePageHoldsAgain) {
    hold_closes();
    // Being unresponsive only suspends the hold. The listener is kept, so once the page responds
    // again it can hold a close without registering a second time.
    app->host_sink().page_responsive("main", false);
    app->host_sink().page_responsive("main", true);
    EXPECT_FALSE(app->host_sink().close_requested("main"));
}

}  // namespace
}  // namespace veloria::host::testing
