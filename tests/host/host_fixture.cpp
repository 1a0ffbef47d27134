/*
 * Builds an application core on the headless backend for a test and sends it bridge calls by three
 * routes: custom-scheme requests, channel messages and relayed calls. Each route hands the host
 * sink a reply callback that fills a local, then runs the backend's posted tasks on the test's own
 * thread so the answer can arrive before the helper returns. SetUp must run first, because these
 * helpers depend on the core, application and key it creates. The free functions turn responses
 * and recorded scripts back into values that a test can compare.
 */
#include "host_fixture.hpp"

#include "host/app_builder.hpp"
#include "host/bridge/z85.hpp"
#include "url/url.hpp"

namespace veloria::host::testing {

// Throws with the builder's message when the definition does not build, since a function that
// returns a value cannot use ASSERT.
definition::AppDefinition test_definition() {
    auto built = definition::build_app_definition({});
    if (!built) throw std::runtime_error(built.error().message);
    return std::move(built.value());
}

std::string game_origin() { return "https://" + std::string(definition::game_host()); }
std::string game_page() { return std::string(definition::game_page_url()); }

// The match is exact, including case, and the first header of that name wins. The marker returned
// for a missing header keeps it distinct from one with an empty value.
std::string header(const SchemeResponse& response, std::string_view name) {
    for (const auto& h : response.headers) {
        if (h.name == name) return h.value;
    }
    return "<absent>";
}

std::string body_text(const SchemeResponse& response) {
    return std::string(response.body.begin(), response.body.end());
}

// For arguments written as 7, {"a":1} the result is id 7 and the object. The id holds no comma, so
// the first separator ends it and later commas stay in the value.
std::optional<CallbackCall> parse_run_callback(const std::string& script) {
    const std::string prefix = "window.__veloriaShellCore.runCallback(";
    if (!script.starts_with(prefix) || !script.ends_with(")")) return std::nullopt;
    const std::string inner = script.substr(prefix.size(), script.size() - prefix.size() - 1);
    const auto comma = inner.find(", ");
    if (comma == std::string::npos) return std::nullopt;
    // The false argument makes parse return a discarded value instead of throwing, so malformed
    // text ends as nullopt. A negative or fractional id is refused too.
    auto id = nlohmann::json::parse(inner.substr(0, comma), nullptr, false);
    auto value = nlohmann::json::parse(inner.substr(comma + 2), nullptr, false);
    if (id.is_discarded() || !id.is_number_unsigned() || value.is_discarded()) return std::nullopt;
    return CallbackCall{id.get<std::uint64_t>(), std::move(value)};
}

std::vector<CallbackCall> parse_event_delivery(const std::string& script) {
    const std::string_view prefix = EventSystem::kDeliverEventOpening;
    if (!script.starts_with(prefix) || !script.ends_with(")")) return {};
    auto delivery = nlohmann::json::parse(script.substr(prefix.size(), script.size() - prefix.size() - 1),
                                          nullptr, false);
    if (delivery.is_discarded() || !delivery.is_object()) return {};
    std::vector<CallbackCall> calls;
    // Each entry is a pair of handler id and event id: [9, 4] becomes call 9 with an id of 4. The
    // script holds event and payload once, and they are copied into every call here.
    for (const auto& listener : delivery.value("listeners", nlohmann::json::array())) {
        calls.push_back({listener.at(0).get<std::uint64_t>(),
                         {{"event", delivery["event"]}, {"id", listener.at(1)}, {"payload", delivery["payload"]}}});
    }
    return calls;
}

// The random source is fixed before the core is built, and the key is the Z85 text of the same 16
// bytes, 20 characters long.
void HostTest::SetUp() {
    backend.random_source = kKeyBytes;
    key = z85_encode(kKeyBytes).value();
    core = std::make_shared<ApplicationCore>(backend, key, test_definition());
    ASSERT_TRUE(assemble_core(*core));
    app = std::make_unique<Application>(core);
    open_window("main", game_page());
}

// The reference is good only while the window lives. A refused window throws, so no caller goes on
// with a null one.
HeadlessWindow& HostTest::open_window(const std::string& label, const std::string& url) {
    WindowRequest request;
    request.label = label;
    request.url = url::parse(url).value();
    // As the game window starts.
    request.fullscreen = true;
    request.decorations = false;
    auto created = app->create_window(std::move(request));
    if (!created) throw std::runtime_error(created.error().message);
    return *backend.window(label);
}

SchemeResponse HostTest::http(const HttpCall& call) {
    SchemeRequest request;
    request.method = call.method;
    request.url = "velbridge://localhost/" +
                  url::percent_encode(call.identifier, url::EncodeSet::Component);
    request.headers.push_back({"Content-Type", call.content_type});
    // An unset Origin, callback or error leaves its header out altogether, while an unset key
    // falls back to the run's key.
    if (call.origin) request.headers.push_back({"Origin", *call.origin});
    request.headers.push_back({"Veloria-Key", call.key.value_or(key)});
    if (call.callback) request.headers.push_back({"Veloria-Callback", *call.callback});
    if (call.error) request.headers.push_back({"Veloria-Error", *call.error});
    request.body.assign(call.body.begin(), call.body.end());

    std::optional<SchemeResponse> answer;
    app->host_sink().scheme_request(call.label, "velbridge", std::move(request),
                                    [&answer](SchemeResponse r) { answer = std::move(r); });
    EXPECT_TRUE(backend.run_posted_until([&] { return answer.has_value(); }))
        << call.identifier << " was never answered";
    // Status -1 is no HTTP status, so after a timeout the caller's own status check fails as well.
    return answer.value_or(SchemeResponse{-1, {}, {}});
}

SchemeResponse HostTest::http_json(std::string identifier, const nlohmann::json& args,
                                   std::optional<std::string> origin) {
    return http({.identifier = std::move(identifier), .body = args.dump(), .origin = std::move(origin)});
}

std::vector<std::string> HostTest::channel(const std::string& text,
                                           std::optional<std::string> source_url,
                                           bool wait_for_answer, const std::string& label) {
    std::vector<std::string> replies;
    app->host_sink().channel_message(label, text, std::move(source_url),
                                     [&replies](std::string script) { replies.push_back(std::move(script)); });
    // Wait only for messages that should be answered: a dropped one would use up the time limit
    // and fail. Without waiting, an empty result shows that the tasks posted so far gave no reply.
    if (wait_for_answer) {
        EXPECT_TRUE(backend.run_posted_until([&] { return !replies.empty(); }));
    } else {
        backend.run_posted();
    }
    return replies;
}

std::vector<RelayAnswer> HostTest::relay(std::string text, std::string origin,
                                         std::optional<std::string> sent_key, bool wait_for_answer) {
    std::vector<RelayAnswer> answers;
    app->host_sink().relayed_call("main", RelayedCall{sent_key.value_or(key), std::move(origin), std::move(text)},
                                  [&answers](RelayAnswer answer) { answers.push_back(std::move(answer)); });
    if (wait_for_answer) {
        EXPECT_TRUE(backend.run_posted_until([&] { return !answers.empty(); }));
    } else {
        backend.run_posted();
    }
    return answers;
}

std::string HostTest::channel_message(const std::string& cmd, const nlohmann::json& payload,
                                      std::uint64_t callback, std::uint64_t error) const {
    // Reads the fixture's key, so the text can only be built after SetUp.
    return nlohmann::json{{"cmd", cmd}, {"callback", callback}, {"error", error}, {"key", key},
                          {"payload", payload}}
        .dump();
}

}  // namespace veloria::host::testing
