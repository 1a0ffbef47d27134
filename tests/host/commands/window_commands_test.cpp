// The window group over the headless window, as the F11 script uses it.
#include <gtest/gtest.h>

#include "host_fixture.hpp"

namespace veloria::host::testing {
namespace {

class WindowCommandsTest : public HostTest {
protected:
    // Puts the window group's prefix before the command name and sends the arguments as JSON from
    // the game's own origin. The whole response comes back, so a test can check the status as well
    // as the text.
    SchemeResponse call(const std::string& command, nlohmann::json args) {
        return http_json("plugin:window|" + command, args, game_origin());
    }
};

TEST_F(WindowCommandsTest, HotkeyRoundTrip) {
    auto& window = *backend.window("main");
    // Must come before the first command: the pool is not started with the application, and the
    // query on the next line is what brings it up.
    EXPECT_FALSE(app->async_pool_started());
    EXPECT_EQ(body_text(call("is_fullscreen", {{"label", "main"}})), "true");
    EXPECT_TRUE(app->async_pool_started()) << "window commands run on the pool";

    // What one F11 press sends from the fullscreen state, and the next one.
    for (bool on : {true, false}) {
        // `on` is the wanted decoration state and fullscreen is its opposite. The window starts
        // fullscreen, so the first pass (`on` true) leaves fullscreen and shows the frame, and the
        // second goes back to fullscreen without it.
        SCOPED_TRACE(on);
        EXPECT_EQ(call("set_fullscreen", {{"label", "main"}, {"value", !on}}).status, 200);
        EXPECT_EQ(call("set_decorations", {{"label", "main"}, {"value", on}}).status, 200);
        EXPECT_EQ(window.is_fullscreen(), !on);
        EXPECT_EQ(window.decorations(), on);
        EXPECT_EQ(body_text(call("is_fullscreen", {{"label", "main"}})), !on ? "true" : "false");
    }
    EXPECT_EQ(call("center", {{"label", "main"}}).status, 200);
    EXPECT_EQ(window.centre_count(), 1);
}

TEST_F(WindowCommandsTest, BadArguments) {
    struct Case {
        std::string name;
        std::string command;
        nlohmann::json args;
        std::string text;
    };
    // Values are not converted: the string "false" and the number 0 are both refused as booleans.
    // Each text names the argument at fault, and an unknown label is reported with the label
    // itself.
    const std::vector<Case> cases = {
        {"unknown_label", "is_fullscreen", {{"label", "nope"}}, "window `nope` not found"},
        {"missing_label", "center", nlohmann::json::object(), "missing argument `label`"},
        {"label_not_string", "center", {{"label", 1}}, "argument `label` must be a string"},
        {"missing_value", "set_fullscreen", {{"label", "main"}}, "missing argument `value`"},
        {"string_value", "set_fullscreen", {{"label", "main"}, {"value", "false"}},
         "argument `value` must be a boolean"},
        {"number_value", "set_decorations", {{"label", "main"}, {"value", 0}},
         "argument `value` must be a boolean"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto response = call(c.command, c.args);
        EXPECT_EQ(response.status, 400);
        EXPECT_EQ(body_text(response), c.text);
    }
    // The refused setters must have had no effect, so the window is still in its starting state,
    // fullscreen and without decorations.
    EXPECT_TRUE(backend.window("main")->is_fullscreen());
    EXPECT_FALSE(backend.window("main")->decorations());
}

TEST_F(WindowCommandsTest, WindowGoneBeforeTheLoopRunsTheCommand) {
    // Built by hand and given straight to the sink, so that the test can act between the request
    // and its answer. In the path, %3A is the colon and %7C the bar of
    // `plugin:window|set_fullscreen`.
    SchemeRequest request{"POST", "velbridge://localhost/plugin%3Awindow%7Cset_fullscreen",
                          {{"Content-Type", "application/json"},
                           {"Origin", game_origin()},
                           {"Veloria-Key", key},
                           {"Veloria-Callback", "1"},
                           {"Veloria-Error", "2"}},
                          {}};
    const std::string body = R"({"label":"main","value":false})";
    request.body.assign(body.begin(), body.end());
    std::optional<SchemeResponse> answer;
    app->host_sink().scheme_request("main", "velbridge", request,
                                    [&](SchemeResponse r) { answer = std::move(r); });
    EXPECT_FALSE(answer) << "the window is touched on the loop, later";
    // The order matters: the request has been accepted but its work on the window has not run yet.
    // The command has to look the label up again on the loop, and then answers as for an unknown
    // window.
    backend.window("main")->destroy();
    ASSERT_TRUE(backend.run_posted_until([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->status, 400);
    EXPECT_EQ(body_text(*answer), "window `main` not found");
}

}  // namespace
}  // namespace veloria::host::testing
