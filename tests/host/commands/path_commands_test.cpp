/*
 * Sends path commands through the host's request path and checks the replies, with each test
 * walking a table of cases in a loop. A case's command and JSON arguments go through the shared
 * call helper, which returns the response whose status and body are then compared. Successful
 * replies have status 200 and a JSON body, while rejected arguments give 400 and a plain, unquoted
 * message. The cases pin the exact error wording, so rewording a message in the host means
 * updating the tables.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "host_fixture.hpp"

namespace veloria::host::testing {
namespace {

class PathCommandsTest : public HostTest {
protected:
    // Prefixes the command with the plugin name and sends it from the game origin, so tables hold
    // only the bare command name.
    SchemeResponse call(const std::string& command, const nlohmann::json& args) {
        return http_json("plugin:path|" + command, args, game_origin());
    }
};

TEST_F(PathCommandsTest, LexicalCommandsFollowTheNativeRules) {
    // A relative resolve is anchored at the working directory, so its expected value is built at
    // run time: x and y give cwd + "/x/y", whereas a leading /x replaces the anchor and gives
    // "/x/y".
    const auto cwd = std::filesystem::current_path().string();
    struct Case {
        std::string command;
        nlohmann::json args;
        nlohmann::json expected;
    };
    // A null ext counts as an absent one, so the suffix stays. In join, "../c" cancels "b",
    // leaving "a/c".
    const std::vector<Case> cases = {
        {"basename", {{"path", "/a/b/shot.png"}}, "shot.png"},
        {"basename", {{"path", "/a/b/shot.png"}, {"ext", ".png"}}, "shot"},
        {"basename", {{"path", "/a/b/shot.png"}, {"ext", nullptr}}, "shot.png"},
        {"dirname", {{"path", "/a/b/shot.png"}}, "/a/b"},
        {"extname", {{"path", "/a/b/shot.png"}}, ".png"},
        {"is_absolute", {{"path", "a/b"}}, false},
        {"normalize", {{"path", "/a/./b/../c"}}, "/a/c"},
        {"join", {{"paths", {"a", "b", "../c"}}}, "a/c"},
        {"resolve", {{"paths", {"x", "y"}}}, cwd + "/x/y"},
        {"resolve", {{"paths", {"/x", "y"}}}, "/x/y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command + " " + c.args.dump());
        auto response = call(c.command, c.args);
        EXPECT_EQ(response.status, 200);
        // Parsing lets one table hold both string and boolean answers.
        EXPECT_EQ(nlohmann::json::parse(body_text(response)), c.expected);
    }
}

TEST_F(PathCommandsTest, ResolveDirectory) {
    struct Case {
        nlohmann::json args;
        int status;
        std::string text;  // the JSON answer, or the error text
    };
    // Containment is judged after dots are folded: "saves/../shot.png" stays inside and is
    // accepted, while "../.ssh/id_ed25519" climbs out. An absolute path is refused too. Folder
    // names are case-sensitive, and app_data fails in terms of the data folder it builds on.
    const std::vector<Case> cases = {
        {{{"directory", "downloads"}}, 200, "\"/home/player/Downloads\""},
        {{{"directory", "cache"}}, 200, "\"/home/player/.cache\""},
        {{{"directory", "downloads"}, {"path", "saves/../shot.png"}}, 200,
         "\"/home/player/Downloads/shot.png\""},
        {{{"directory", "app_config"}}, 200, "\"/home/player/.config/com.brightmere.veloria\""},
        {{{"directory", "app_cache"}, {"path", "maps"}}, 200,
         "\"/home/player/.cache/com.brightmere.veloria/maps\""},
        {{{"directory", "app_log"}}, 200, "\"/home/player/.local/state/com.brightmere.veloria/logs\""},
        {{{"directory", "downloads"}, {"path", "../.ssh/id_ed25519"}}, 400,
         "path `../.ssh/id_ed25519` leaves the downloads folder: give a relative path without `..` out of it"},
        {{{"directory", "config"}, {"path", "/etc/passwd"}}, 400,
         "path `/etc/passwd` leaves the config folder: give a relative path without `..` out of it"},
        {{{"directory", "runtime"}}, 400, "no runtime folder: the system names no runtime folder"},
        {{{"directory", "app_data"}}, 400, "no app_data folder: the system names no data folder"},
        {{{"directory", "Downloads"}}, 400, "unknown folder `Downloads`"},
        {{{"directory", 3}}, 400, "argument `directory` must be a string"},
        {{{"directory", "home"}, {"path", 1}}, 400, "argument `path` must be a string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.dump());
        auto response = call("resolve_directory", c.args);
        EXPECT_EQ(response.status, c.status);
        // The raw body is compared, so successful cases include the JSON quotes in their expected
        // text.
        EXPECT_EQ(body_text(response), c.text);
    }
}

TEST_F(PathCommandsTest, BadArguments) {
    struct Case {
        std::string command;
        nlohmann::json args;
        std::string text;
    };
    // One non-string element is enough to reject the whole paths array.
    const std::vector<Case> cases = {
        {"basename", nlohmann::json::object(), "missing argument `path`"},
        {"dirname", {{"path", 7}}, "argument `path` must be a string"},
        {"join", {{"paths", "a/b"}}, "argument `paths` must be an array of strings"},
        {"resolve", {{"paths", {"a", 2}}}, "argument `paths` must be an array of strings"},
    };
    for (const auto& c : cases) {
        auto response = call(c.command, c.args);
        EXPECT_EQ(response.status, 400);
        EXPECT_EQ(body_text(response), c.text) << c.command;
    }
}

}  // namespace
}  // namespace veloria::host::testing
