// The window and web-view queries over the headless window, and the window
// events pages listen to.
#include <gtest/gtest.h>

#include "host/page_state/window_events.hpp"
#include "host_fixture.hpp"

namespace veloria::host::testing {
namespace {

using nlohmann::json;

class WindowQueriesTest : public HostTest {
protected:
    // Takes the full identifier, prefix included, because these tests call the window, webview and
    // event groups.
    SchemeResponse call(const std::string& identifier, json args) {
        return http_json(identifier, args, game_origin());
    }
    // For calls that should succeed: a status other than 200 is reported with the body. Parsing is
    // told not to throw, so a body that is not JSON becomes a discarded value and fails the
    // caller's comparison instead of ending the test with an exception.
    json answer(const std::string& identifier, json args = {{"label", "main"}}) {
        auto response = call(identifier, std::move(args));
        EXPECT_EQ(response.status, 200) << identifier << ": " << body_text(response);
        return json::parse(body_text(response), nullptr, false);
    }
    // Listens from the page of `main` for `event` on the window, handler 40.
    void listen(const std::string& event) {
        // Handler 40 is the number `delivered` filters on, so the two must stay the same.
        auto response = call("plugin:event|listen",
                             {{"event", event},
                              {"target", {{"kind", "Window"}, {"label", "main"}}},
                              {"handler", 40}});
        ASSERT_EQ(response.status, 200);
    }
    // The events delivered to `main` since the last look, as [event, payload].
    std::vector<json> delivered() {
        // Reads on from `seen_` to the end of the window's scripts, so each call returns only what
        // arrived since the one before. Two checks in a row never see the same delivery twice.
        std::vector<json> out;
        auto& scripts = backend.window("main")->scripts();
        for (; seen_ < scripts.size(); ++seen_) {
            for (const auto& call : parse_event_delivery(scripts[seen_])) {
                // One script may carry calls for several handlers; those for handlers other than
                // 40 are dropped.
                if (call.id == 40) out.push_back({call.value["event"], call.value["payload"]});
            }
        }
        return out;
    }
    // Index of the first script not yet read. It belongs to the fixture, so it lasts through one
    // test and starts at 0 in the next.
    std::size_t seen_ = 0;
};

// The headless monitor as JSON. Its work area is 40 lower than its full height (1040 against
// 1080), which lets the maximize tests tell the two sizes apart.
const json kMonitor = {{"name", "Headless-1"},
                       {"position", {{"x", 0}, {"y", 0}}},
                       {"size", {{"width", 1920}, {"height", 1080}}},
                       {"workArea",
                        {{"position", {{"x", 0}, {"y", 0}}},
                         {"size", {{"width", 1920}, {"height", 1040}}}}},
                       {"scaleFactor", 1.0}};

TEST_F(WindowQueriesTest, AnswerShapes) {
    auto& window = *backend.window("main");
    // The window starts fullscreen; leaving it first gives the 800 by 600 size and the 320, 180
    // position expected below.
    ASSERT_TRUE(window.set_fullscreen(false));
    window.native_state.always_on_top = true;
    window.native_state.closable = false;
    backend.platform_state.current_theme = Theme::Dark;
    // The second monitor begins at x 1920, exactly where the first one ends, so the two share an
    // edge with no gap or overlap. Its scale of 1.5 also shows that each monitor reports its own
    // factor.
    backend.platform_state.monitor_list.push_back(
        {"Headless-2", {{1920, 0}, {2560, 1440}}, {{1920, 0}, {2560, 1400}}, 1.5});

    const json second = {{"name", "Headless-2"},
                         {"position", {{"x", 1920}, {"y", 0}}},
                         {"size", {{"width", 2560}, {"height", 1440}}},
                         {"workArea",
                          {{"position", {{"x", 1920}, {"y", 0}}},
                           {"size", {{"width", 2560}, {"height", 1400}}}}},
                         {"scaleFactor", 1.5}};
    const json main = {{"label", "main"}};
    // The monitor_from_point rows probe the edges. The point 2000, 5.7 is on the second monitor,
    // so fractions are accepted; 1919, 1079 is the last pixel of the first. A point at x -1 is
    // left of both, and 100, 1440 lies below the first, which ends at 1080, so both give null
    // rather than the nearest monitor.
    const std::vector<std::tuple<std::string, json, json>> cases = {
        {"plugin:window|is_maximized", main, false},
        {"plugin:window|is_minimized", main, false},
        {"plugin:window|is_focused", main, true},
        {"plugin:window|is_decorated", main, false},
        {"plugin:window|is_resizable", main, true},
        {"plugin:window|is_enabled", main, true},
        {"plugin:window|is_maximizable", main, true},
        {"plugin:window|is_minimizable", main, true},
        {"plugin:window|is_closable", main, false},
        {"plugin:window|is_visible", main, true},
        {"plugin:window|is_always_on_top", main, true},
        {"plugin:window|inner_position", main, {{"x", 320}, {"y", 180}}},
        {"plugin:window|outer_position", main, {{"x", 320}, {"y", 180}}},
        {"plugin:window|inner_size", main, {{"width", 800}, {"height", 600}}},
        {"plugin:window|outer_size", main, {{"width", 800}, {"height", 600}}},
        {"plugin:window|scale_factor", main, 1.0},
        {"plugin:window|cursor_position", main, {{"x", 10}, {"y", 20}}},
        {"plugin:window|current_monitor", main, kMonitor},
        {"plugin:window|primary_monitor", main, kMonitor},
        {"plugin:window|available_monitors", main, json::array({kMonitor, second})},
        {"plugin:window|monitor_from_point", {{"label", "main"}, {"x", 2000}, {"y", 5.7}}, second},
        {"plugin:window|monitor_from_point", {{"label", "main"}, {"x", 1919}, {"y", 1079}}, kMonitor},
        {"plugin:window|monitor_from_point", {{"label", "main"}, {"x", -1}, {"y", 0}}, nullptr},
        {"plugin:window|monitor_from_point", {{"label", "main"}, {"x", 100}, {"y", 1440}}, nullptr},
        {"plugin:window|title", main, ""},
        {"plugin:window|theme", main, "dark"},
        {"plugin:window|get_all_windows", json::object(), json::array({"main"})},
        {"plugin:webview|get_all_webviews", json::object(),
         json::array({{{"label", "main"}, {"windowLabel", "main"}}})},
        {"plugin:webview|webview_position", main, {{"x", 0}, {"y", 0}}},
        {"plugin:webview|webview_size", main, {{"width", 800}, {"height", 600}}},
    };
    // Compares whole JSON values, so an extra or missing field in an answer fails as well as a
    // wrong one.
    for (const auto& [identifier, args, expected] : cases) {
        SCOPED_TRACE(identifier + " " + args.dump());
        EXPECT_EQ(answer(identifier, args), expected);
    }

    // The title is the native window's; states follow what the user did.
    window.native_state.minimized = true;
    // The state is changed directly on the native window with no event sent, so a true answer
    // shows that the query reads the window at the time of the call.
    EXPECT_EQ(answer("plugin:window|is_minimized"), true);
    ASSERT_TRUE(window.set_fullscreen(true));
    EXPECT_EQ(answer("plugin:window|is_decorated"), false);
}

TEST_F(WindowQueriesTest, ArgumentErrorsAndUnknownWindows) {
    // `activity_name` and `scene_identifier` are in the list although they have no answer on a
    // desktop: their label is checked first, and only a known window gets the refusal tested
    // further down.
    const std::vector<std::string> takes_label = {
        "is_maximized", "is_minimized", "is_focused", "is_decorated", "is_resizable",
        "is_enabled", "is_maximizable", "is_minimizable", "is_closable", "is_visible",
        "is_always_on_top", "inner_position", "outer_position", "inner_size", "outer_size",
        "scale_factor", "cursor_position", "current_monitor", "primary_monitor",
        "available_monitors", "title", "theme", "internal_toggle_maximize", "activity_name",
        "scene_identifier"};
    for (const auto& command : takes_label) {
        SCOPED_TRACE(command);
        const std::string identifier = "plugin:window|" + command;
        // An empty object and an unknown name are two different errors: the first names the
        // argument, the second the window that was asked for.
        auto missing = call(identifier, json::object());
        EXPECT_EQ(missing.status, 400);
        EXPECT_EQ(body_text(missing), "missing argument `label`");
        auto unknown = call(identifier, {{"label", "nope"}});
        EXPECT_EQ(unknown.status, 400);
        EXPECT_EQ(body_text(unknown), "window `nope` not found");
    }
    for (const char* command : {"webview_position", "webview_size"}) {
        SCOPED_TRACE(command);
        auto unknown = call(std::string("plugin:webview|") + command, {{"label", "nope"}});
        EXPECT_EQ(body_text(unknown), "webview `nope` not found");
        // Only the web view is closed here and the window stays. The webview queries must
        // therefore fail for `main` even though a window with that label still exists.
        backend.window("main")->web_view_closed = true;  // the page's window.close()
        EXPECT_EQ(body_text(call(std::string("plugin:webview|") + command, {{"label", "main"}})),
                  "webview `main` not found");
        // Put back before the next pass, which needs the web view of `main` open again.
        backend.window("main")->web_view_closed = false;
        auto bad = call(std::string("plugin:webview|") + command, {{"label", 3}});
        EXPECT_EQ(body_text(bad), "argument `label` must be a string");
    }

    struct Case {
        std::string identifier;
        json args;
        std::string text;
    };
    // Coordinates must be present, be numbers and fit the range: "1" is refused as a string and
    // 1e12 as too large. The last three rows are commands that are known but refuse a valid label,
    // each with its own reason.
    const std::vector<Case> cases = {
        {"plugin:window|monitor_from_point", {{"label", "main"}, {"y", 1}}, "missing argument `x`"},
        {"plugin:window|monitor_from_point", {{"label", "main"}, {"x", "1"}, {"y", 1}},
         "argument `x` must be a number"},
        {"plugin:window|monitor_from_point", {{"label", "main"}, {"x", 1}, {"y", 1e12}},
         "argument `y` is out of range"},
        {"plugin:window|monitor_from_point", {{"label", "nope"}, {"x", 1}, {"y", 1}},
         "window `nope` not found"},
        {"plugin:window|activity_name", {{"label", "main"}}, "a desktop window has no activity name"},
        {"plugin:window|scene_identifier", {{"label", "main"}},
         "a desktop window has no scene identifier"},
        {"plugin:webview|internal_toggle_devtools", {{"label", "main"}},
         "developer tools are turned off in this program"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identifier + " " + c.args.dump());
        auto response = call(c.identifier, c.args);
        EXPECT_EQ(response.status, 400);
        EXPECT_EQ(body_text(response), c.text);
    }
}

TEST_F(WindowQueriesTest, ToggleMaximizeOnlyWhereTheFrameButtonWould) {
    auto& window = *backend.window("main");
    // The reply has two parts: whether this call changed anything, and the state afterwards. A
    // refused toggle is still a status 200 with `changed` false, not an error.
    const json unchanged_restored = {{"changed", false}, {"maximized", false}};
    EXPECT_EQ(answer("plugin:window|internal_toggle_maximize"), unchanged_restored)
        << "fullscreen";
    EXPECT_FALSE(window.native_state.maximized);

    ASSERT_TRUE(window.set_fullscreen(false));
    // The first toggle fills the work area, 1920 by 1040, not the whole monitor of 1080. The
    // second one restores the 800 by 600 the window had before.
    EXPECT_EQ(answer("plugin:window|internal_toggle_maximize"),
              json({{"changed", true}, {"maximized", true}}));
    EXPECT_EQ(answer("plugin:window|is_maximized"), true);
    EXPECT_EQ(answer("plugin:window|inner_size"), json({{"width", 1920}, {"height", 1040}}));
    EXPECT_EQ(answer("plugin:window|internal_toggle_maximize"),
              json({{"changed", true}, {"maximized", false}}));
    EXPECT_EQ(answer("plugin:window|inner_size"), json({{"width", 800}, {"height", 600}}));

    // Walks over two members of the state by pointer to member. Each pass starts from a fresh
    // state with both flags on and clears just one, which proves that either flag alone is enough
    // to refuse the toggle.
    for (bool WindowState::*off : {&WindowState::resizable, &WindowState::maximizable}) {
        window.native_state = WindowState{.resizable = true, .maximizable = true};
        window.native_state.*off = false;
        EXPECT_EQ(answer("plugin:window|internal_toggle_maximize"), unchanged_restored);
        EXPECT_FALSE(window.native_state.maximized);
    }
}

TEST_F(WindowQueriesTest, EventsAreCoalescedToOnePerFrame) {
    // All five events use the same handler, so `delivered` shows their order relative to each
    // other as well as their values.
    listen(std::string(kWindowResizedEvent));
    listen(std::string(kWindowMovedEvent));
    listen(std::string(kWindowFocusEvent));
    listen(std::string(kWindowScaleChangedEvent));
    listen(std::string(kWindowThemeChangedEvent));
    auto& sink = app->host_sink();

    // A drag: hundreds of reports, one delivery of the last value per event.
    for (int i = 1; i <= 300; ++i) {
        sink.window_resized("main", {1000 + i, 600 + i});
        sink.window_moved("main", {i, -i});
    }
    EXPECT_TRUE(delivered().empty()) << "nothing before the frame ends";
    // There is one wait for each kind of event, not one for each report: 600 reports leave two
    // frames pending, one for resizing and one for moving.
    EXPECT_EQ(backend.delayed_waits(),
              (std::vector<std::chrono::milliseconds>{WindowEvents::kFrame, WindowEvents::kFrame}));
    EXPECT_EQ(backend.run_delayed(), 2u);
    EXPECT_EQ(delivered(),
              (std::vector<json>{{kWindowResizedEvent, {{"width", 1300}, {"height", 900}}},
                                 {kWindowMovedEvent, {{"x", 300}, {"y", -300}}}}));

    // The next frame: only what changed goes out.
    sink.window_resized("main", {1300, 900});
    sink.window_focus_changed("main", false);
    sink.window_scale_changed("main", 1.5, {1920, 1080});
    sink.theme_changed("main", Theme::Dark);
    backend.run_delayed();
    // The three remaining events arrive in the order they were reported. The scale event carries
    // the new factor together with the size that goes with it.
    EXPECT_EQ(delivered(),
              (std::vector<json>{
                  {kWindowFocusEvent, false},
                  {kWindowScaleChangedEvent,
                   {{"scaleFactor", 1.5}, {"size", {{"width", 1920}, {"height", 1080}}}}},
                  {kWindowThemeChangedEvent, "dark"}}));

    // A window that goes before its frame ends sends nothing more.
    sink.window_resized("main", {10, 10});
    // The report for `other` must start no frame of its own, so the single wait counted next is
    // the one for `main`.
    sink.window_resized("other", {10, 10});
    EXPECT_EQ(backend.delayed_waits().size(), 1u) << "unknown windows are not reported";
    // The pointer is taken before the window is destroyed, so its script list can still be read
    // afterwards. `delivered` would not do here, since it looks the window up by label again.
    HeadlessWindow* gone = backend.window("main");
    const std::size_t scripts_before = gone->scripts().size();
    gone->destroy();  // kept by the core until the loop's next pass
    // The frame still runs out after the window is gone. It has to notice this and run no script,
    // so the count stays as it was.
    backend.run_delayed();
    EXPECT_EQ(gone->scripts().size(), scripts_before);
}

TEST_F(WindowQueriesTest, MaximizeReachesAResizeListener) {
    ASSERT_TRUE(backend.window("main")->set_fullscreen(false));
    listen(std::string(kWindowResizedEvent));
    // The test sends no resize report itself. The event has to come from the toggle changing the
    // window, and it carries the work area size. The reply is not compared here, though `answer`
    // still expects status 200.
    answer("plugin:window|internal_toggle_maximize");
    backend.run_delayed();
    EXPECT_EQ(delivered(), (std::vector<json>{{kWindowResizedEvent,
                                               {{"width", 1920}, {"height", 1040}}}}));
}

}  // namespace
}  // namespace veloria::host::testing
