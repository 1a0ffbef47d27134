// Bridge calls over HTTP: identity answers, the order of the checks, refusal
// texts, malformed requests and the wrong-key drop.
#include <gtest/gtest.h>

#include "host_fixture.hpp"

namespace veloria::host::testing {
namespace {

// Drives calls through the HTTP side of the bridge and checks which identifier, origin, window and
// key get a command run, and what status, text and headers come back. Most tests use the fixture's
// http or http_json helper, while two write a SchemeRequest by hand to control the raw URL and
// headers. Where a call must not run, the tests look at the main window's fullscreen state and at
// whether the pool was started.
struct CallCase {
    std::string name;
    std::string identifier;
    std::optional<std::string> origin;  // the Origin header
    std::string label;                  // the calling window
    int status;
    std::string body;                   // JSON text for 200, the exact text otherwise
};

// Gives the whole refusal body for an exact comparison. The text is the same whether the origin,
// the window or the command was the cause.
std::string refused(const std::string& identifier) {
    return "Command " + identifier + " not allowed by ACL";
}

// Status alone does not tell a refusal from a command's own failure, so rows also fix the body:
// plugin:channel|fetch without an origin ends in 400 like a refusal, but with its own argument
// error. A 404 row marks a call that passed the check and then found nothing to run, which is why
// plugin:tray|new and plugin:nosuch|thing differ.
std::vector<CallCase> call_cases() {
    const std::string game = game_origin();
    const std::string sub = "https://play." + std::string(definition::game_host());
    const std::string local = "http://velasset.localhost";
    return {
        {"name", "plugin:app|name", game, "main", 200, "\"Veloria\""},
        {"version", "plugin:app|version", game, "main", 200, "\"1.0.1\""},
        {"identifier", "plugin:app|identifier", game, "main", 200, "\"com.brightmere.veloria\""},
        // Host tests run in the Linux build, which is delivered as a .deb.
        {"bundle_type", "plugin:app|bundle_type", game, "main", 200, "\"deb\""},
        {"shell_version", "plugin:app|shell_version", game, "main", 200, "\"1.0.1\""},
        {"multiple_windows", "plugin:app|supports_multiple_windows", game, "main", 200, "true"},
        {"subdomain", "plugin:app|version", sub, "main", 200, "\"1.0.1\""},
        {"local_page", "plugin:app|name", local, "main", 200, "\"Veloria\""},
        {"bridge_origin_is_local", "plugin:app|name", "http://velbridge.localhost", "main", 200,
         "\"Veloria\""},
        // Granted, but the host has no such group.
        {"tray_remote", "plugin:tray|new", game, "main", 404, "plugin tray not found"},
        {"tray_local", "plugin:tray|set_tooltip", local, "main", 404, "plugin tray not found"},
        // The check comes before any lookup.
        {"unknown_group", "plugin:nosuch|thing", game, "main", 400, refused("plugin:nosuch|thing")},
        {"unknown_command", "plugin:app|nosuch", local, "main", 400, refused("plugin:app|nosuch")},
        {"plain_http", "plugin:app|name", "http://" + std::string(definition::game_host()), "main",
         400, refused("plugin:app|name")},
        {"other_host", "plugin:app|name", "https://elsewhere.example", "main", 400,
         refused("plugin:app|name")},
        {"lookalike_host", "plugin:app|name", game + ".evil.example", "main", 400,
         refused("plugin:app|name")},
        {"other_window", "plugin:app|name", game, "other", 400, refused("plugin:app|name")},
        {"no_origin", "plugin:app|name", std::nullopt, "main", 400, refused("plugin:app|name")},
        {"null_origin", "plugin:app|name", "null", "main", 400, refused("plugin:app|name")},
        {"maximize", "plugin:window|maximize", game, "main", 400, refused("plugin:window|maximize")},
        {"set_title", "plugin:window|set_title", local, "main", 400, refused("plugin:window|set_title")},
        {"create_webview_window", "plugin:webview|create_webview_window", game, "main", 400,
         refused("plugin:webview|create_webview_window")},
        {"case_differs", "plugin:App|name", game, "main", 400, refused("plugin:App|name")},
        // Identifiers without "plugin:" are the application's own commands.
        {"app_command_remote", "save_game", game, "main", 400, refused("save_game")},
        {"app_command_local", "save_game", local, "main", 404, "Command save_game not found"},
        {"app_command_unidentified", "save_game", std::nullopt, "main", 400, refused("save_game")},
        // Never refused by the check, even for an unidentified caller.
        {"channel_fetch_unidentified", "plugin:channel|fetch", std::nullopt, "main", 400,
         "missing argument `id`"},
    };
}

class BridgeHttpTest : public HostTest {};

TEST_F(BridgeHttpTest, AnswersAndRefusals) {
    open_window("other", game_page());
    for (const auto& c : call_cases()) {
        SCOPED_TRACE(c.name);
        // Fields not named here keep HttpCall's defaults, the key among them, so rows differ just
        // in identifier, origin and window.
        auto response = http({.identifier = c.identifier, .origin = c.origin, .label = c.label});
        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(body_text(response), c.body);
        EXPECT_EQ(header(response, "Content-Type"),
                  c.status == 200 ? "application/json" : "text/plain; charset=utf-8");
        // The caller may read its answer, refusals included, so no promise hangs.
        EXPECT_EQ(header(response, "Access-Control-Allow-Origin"), c.origin.value_or("*"));
    }
    EXPECT_FALSE(app->async_pool_started()) << "identity queries run inline";
}

TEST_F(BridgeHttpTest, AnAdmittedCallSpeaksForNoOtherWindowOrOrigin) {
    // Calls in this order, repeats on purpose: whatever the host remembers
    // of an admitted call, the next caller and window are checked afresh.
    open_window("other", game_page());
    const std::string game = game_origin();
    struct Step {
        std::string identifier;
        std::optional<std::string> origin;
        std::string label;
        int status;
    };
    // Counting from 0, step 1 changes just the window of step 0, step 3 just the origin, and step
    // 4 drops the origin. Steps 2 and 5 repeat the admitted call to show that a refusal in between
    // does not stick to it. Step 8 tries the other window again after three admissions.
    const std::vector<Step> steps = {
        {"plugin:app|name", game, "main", 200},
        {"plugin:app|name", game, "other", 400},
        {"plugin:app|name", game, "main", 200},
        {"plugin:app|name", "https://elsewhere.example", "main", 400},
        {"plugin:app|name", std::nullopt, "main", 400},
        {"plugin:app|name", game, "main", 200},
        {"plugin:window|maximize", game, "main", 400},
        {"plugin:window|maximize", game, "main", 400},
        {"plugin:app|name", game, "other", 400},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        const Step& step = steps[i];
        auto response = http({.identifier = step.identifier, .origin = step.origin, .label = step.label});
        EXPECT_EQ(response.status, step.status);
        if (step.status == 400) EXPECT_EQ(body_text(response), refused(step.identifier));
    }
}

TEST_F(BridgeHttpTest, RefusedCallRunsNothing) {
    auto& window = *backend.window("main");
    // The foreign origin is what should stop this call. Had it run, value false would take the
    // main window out of fullscreen.
    auto response = http_json("plugin:window|set_fullscreen", {{"label", "main"}, {"value", false}},
                              "https://elsewhere.example");
    EXPECT_EQ(body_text(response), refused("plugin:window|set_fullscreen"));
    EXPECT_TRUE(window.is_fullscreen() == window.plan().fullscreen);
    // Window commands answer from the pool, so the fullscreen check alone could pass while a
    // queued command was still waiting. An unstarted pool rules that out.
    EXPECT_FALSE(app->async_pool_started());
}

TEST_F(BridgeHttpTest, MalformedRequestsGetClearErrors) {
    const std::string game = game_origin();
    struct Malformed {
        std::string name;
        // The request with one thing spoiled. An explicit std::nullopt replaces the default
        // callback or error value, which is how the two missing-header rows are made.
        HttpCall call;
        int status;
        std::string text_start;
    };
    // The oversized body is kMaxCallPayload + 1 spaces, which is not valid JSON either; a 413
    // instead of the bad_json text shows that the size is judged before the body is parsed. The
    // limit in its message is 32 * 1024 * 1024 bytes. In bytes_to_json_command the content type
    // decides: octet-stream hands over raw bytes, which a command that wants JSON arguments turns
    // down.
    const std::vector<Malformed> cases = {
        {"bad_json", {.identifier = "plugin:event|emit", .body = "{\"event\":", .origin = game}, 400,
         "the request body is not valid JSON"},
        {"missing_callback", {.identifier = "plugin:app|name", .origin = game, .callback = std::nullopt},
         400, "missing or invalid Veloria-Callback or Veloria-Error header"},
        {"missing_error", {.identifier = "plugin:app|name", .origin = game, .error = std::nullopt},
         400, "missing or invalid Veloria-Callback or Veloria-Error header"},
        {"negative_id", {.identifier = "plugin:app|name", .origin = game, .callback = "-1"}, 400,
         "missing or invalid Veloria-Callback"},
        {"fraction_id", {.identifier = "plugin:app|name", .origin = game, .error = "1.5"}, 400,
         "missing or invalid Veloria-Callback"},
        {"text_id", {.identifier = "plugin:app|name", .origin = game, .callback = "one"}, 400,
         "missing or invalid Veloria-Callback"},
        {"no_command", {.identifier = "", .origin = game}, 400, "the request URL names no command"},
        {"unsupported_type",
         {.identifier = "plugin:app|name", .origin = game, .content_type = "text/html"}, 400,
         "unsupported Content-Type `text/html`"},
        {"bytes_to_json_command",
         {.identifier = "plugin:event|emit", .body = "\x01\x02", .origin = game,
          .content_type = "application/octet-stream"},
         400, "expected JSON arguments, got raw bytes"},
        {"arguments_not_object", {.identifier = "plugin:event|emit", .body = "[1]", .origin = game},
         400, "arguments must be a JSON object"},
        {"get", {.identifier = "plugin:app|name", .origin = game, .method = "GET"}, 405,
         "bridge calls must be POST requests"},
        {"oversized",
         {.identifier = "plugin:event|emit", .body = std::string(kMaxCallPayload + 1, ' '), .origin = game},
         413, "arguments exceed the bridge limit of 33554432 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto response = http(c.call);
        EXPECT_EQ(response.status, c.status);
        EXPECT_TRUE(body_text(response).starts_with(c.text_start)) << body_text(response);
        EXPECT_EQ(header(response, "Access-Control-Allow-Origin"), game);
    }
}

TEST_F(BridgeHttpTest, JsonContentTypeWithParameters) {
    // Media types compare without regard to case and the charset parameter is set aside, so this
    // must not end like the text/html row.
    auto response = http({.identifier = "plugin:app|name", .origin = game_origin(),
                          .content_type = "Application/JSON; charset=utf-8"});
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(body_text(response), "\"Veloria\"");
}

TEST_F(BridgeHttpTest, PercentEncodedIdentifierIsDecoded) {
    // %3A is a colon and %7C a bar, so the path names plugin:app|version; the query and the
    // fragment must not become part of it.
    SchemeRequest request{"POST", "velbridge://localhost/plugin%3Aapp%7Cversion?ignored#x",
                          {{"Content-Type", "application/json"},
                           {"Origin", game_origin()},
                           {"veloria-key", key},  // header names are case-insensitive
                           {"Veloria-Callback", "3"},
                           {"Veloria-Error", "4"}},
                          {}};
    std::optional<SchemeResponse> answer;
    app->host_sink().scheme_request("main", "velbridge", request,
                                    [&](SchemeResponse r) { answer = std::move(r); });
    // Nothing pumps an event loop after scheme_request, so the answer must have been given before
    // that call returned.
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(body_text(*answer), "\"1.0.1\"");
}

TEST_F(BridgeHttpTest, PreflightIsAnsweredWithCorsHeaders) {
    auto response = http({.identifier = "plugin:app|name", .origin = game_origin(), .method = "OPTIONS"});
    EXPECT_EQ(response.status, 204);
    EXPECT_EQ(header(response, "Access-Control-Allow-Origin"), game_origin());
    EXPECT_EQ(header(response, "Access-Control-Allow-Methods"), "POST");
    // A browser sends the real call only if the preflight names its non-standard headers, so the
    // key, callback and error headers have to be listed.
    EXPECT_EQ(header(response, "Access-Control-Allow-Headers"),
              "Content-Type, Veloria-Key, Veloria-Callback, Veloria-Error");
}

TEST_F(BridgeHttpTest, WrongKeyIsDroppedWithOneLineThatNamesNoKey) {
    const std::string wrong = "0000000000000000000X";
    struct KeyCase {
        std::string name;
        std::optional<std::string> sent;
    };
    // The prefix case sends the first 19 characters of the real key: a comparison that stopped at
    // the end of the sent text would take it for a match.
    for (const auto& c : std::vector<KeyCase>{{"wrong", wrong}, {"empty", ""}, {"prefix", key.substr(0, 19)}}) {
        SCOPED_TRACE(c.name);
        ::testing::internal::CaptureStderr();
        // Origin, window and command are acceptable, so the key is the sole reason to drop the
        // call, and value false would leave a visible trace if it ran.
        auto response = http({.identifier = "plugin:window|set_fullscreen",
                              .body = R"({"label":"main","value":false})",
                              .origin = game_origin(),
                              .key = c.sent});
        // Also ends the capture; GoogleTest allows one stderr capture at a time, so the next round
        // depends on it.
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(response.status, 403);
        EXPECT_TRUE(response.body.empty());
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find("dropped a bridge call"), std::string::npos) << err;
        EXPECT_EQ(err.find(key), std::string::npos);
        // An empty string is found at position 0 of any text, so the empty case has to skip this
        // check.
        if (!c.sent->empty()) EXPECT_EQ(err.find(*c.sent), std::string::npos);
    }
    EXPECT_TRUE(backend.window("main")->is_fullscreen()) << "a dropped call must not run";
    EXPECT_FALSE(app->async_pool_started());
}

TEST_F(BridgeHttpTest, MissingKeyHeaderIsDropped) {
    // The origin and ids are good and the key header is absent altogether, where the test above
    // sends wrong values. Content-Type is absent as well, yet the expected outcome is the 403 for
    // the key.
    SchemeRequest request{"POST", "velbridge://localhost/plugin%3Aapp%7Cname",
                          {{"Origin", game_origin()}, {"Veloria-Callback", "1"}, {"Veloria-Error", "2"}},
                          {}};
    std::optional<SchemeResponse> answer;
    ::testing::internal::CaptureStderr();
    app->host_sink().scheme_request("main", "velbridge", request,
                                    [&](SchemeResponse r) { answer = std::move(r); });
    // Read before the ASSERT, because an early return from the test would leave the capture open.
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 403);
    EXPECT_TRUE(answer->body.empty());
    EXPECT_NE(err.find("dropped a bridge call"), std::string::npos);
}

TEST_F(BridgeHttpTest, ChannelDataIsFetchedOnceAsBytes) {
    // Holds 0 and 255, which would not survive being handled as a C string or as UTF-8 text.
    const std::vector<std::uint8_t> data = {0, 1, 2, 255};
    const auto id = core->store_channel_data("main", data).value();
    auto first = http_json("plugin:channel|fetch", {{"id", id}}, game_origin());
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(header(first, "Content-Type"), "application/octet-stream");
    EXPECT_EQ(first.body, data);
    auto second = http_json("plugin:channel|fetch", {{"id", id}}, game_origin());
    EXPECT_EQ(second.status, 400);
    EXPECT_EQ(body_text(second), "channel data not found");
}

class SchemeFormBridgeTest : public HostTest {
protected:
    SchemeFormBridgeTest() : HostTest(/*scheme_form=*/true) {}
};

TEST_F(SchemeFormBridgeTest, SchemeOriginsAreLocal) {
    for (const std::string origin : {"velasset://localhost", "velbridge://localhost"}) {
        SCOPED_TRACE(origin);
        auto response = http_json("plugin:app|name", nlohmann::json::object(), origin);
        EXPECT_EQ(response.status, 200);
    }
    // The other engine's spelling is not local here.
    auto response = http_json("plugin:app|name", nlohmann::json::object(), "http://velasset.localhost");
    // The local_page row gets 200 for this same origin in the default form.
    EXPECT_EQ(body_text(response), refused("plugin:app|name"));
}

}  // namespace
}  // namespace veloria::host::testing
