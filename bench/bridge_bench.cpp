// One bridge call in process, from the request the engine hands over to the
// encoded answer: decode, key check, caller classification, permission
// check, dispatch and encoding.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

#include "definition/app_definition.hpp"
#include "definition/game_site.hpp"
#include "headless_backend.hpp"
#include "host/app_builder.hpp"
#include "host/application.hpp"
#include "host/bridge/z85.hpp"
#include "host/core/application_core.hpp"
#include "url/url.hpp"

namespace {

using namespace veloria;
using namespace veloria::host;

// Sends the same bridge call over and over through the application's host sink and times it. Each
// benchmark builds one BridgeBench, whose constructor sets up the core, the application and its
// "main" window, and prepares the call before the timed loop starts. The call then goes in as a
// scheme request, a channel message or a relayed call, and its callback fills a local optional. If
// that is still empty when the sink returns, the backend's posted work is run until the answer is
// there. The backend is declared first, so it outlives the core and the application that use it.
struct BridgeBench {
    testing::HeadlessBackend backend;
    std::shared_ptr<ApplicationCore> core;
    std::unique_ptr<Application> app;
    std::string key;

    BridgeBench() {
        // Fixed bytes give the same key on each run. Z85 turns 4 bytes into 5 characters, so these
        // 16 give a key of 20.
        const std::vector<std::uint8_t> bytes(16, 7);
        backend.random_source = bytes;
        key = z85_encode(bytes).value();
        core = std::make_shared<ApplicationCore>(
            backend, key, std::move(definition::build_app_definition({}).value()));
        // The core is assembled before the application and its window are made on it. A
        // constructor has no result to hand back, so a failed step ends the process rather than
        // timing a half-built host.
        if (!assemble_core(*core)) std::abort();
        app = std::make_unique<Application>(core);
        WindowRequest request;
        request.label = "main";
        request.url = url::parse(definition::game_page_url()).value();
        request.fullscreen = true;
        if (!app->create_window(std::move(request))) std::abort();
    }

    // The command goes into the URL as it stands, so it must come percent-encoded:
    // "plugin%3Aapp%7Cversion" for plugin:app|version.
    SchemeRequest request(const std::string& encoded_command, const std::string& body) const {
        SchemeRequest r;
        r.method = "POST";
        r.url = "velbridge://localhost/" + encoded_command;
        r.headers = {{"Content-Type", "application/json"},
                     {"Origin", "https://" + std::string(definition::game_host())},
                     {"Veloria-Key", key},
                     {"Veloria-Callback", "12"},
                     {"Veloria-Error", "13"}};
        r.body.assign(body.begin(), body.end());
        return r;
    }

    void http_call(const SchemeRequest& prepared, benchmark::State& state) {
        std::optional<SchemeResponse> answer;
        app->host_sink().scheme_request("main", "velbridge", prepared,
                                        [&answer](SchemeResponse r) { answer = std::move(r); });
        if (!answer) backend.run_posted_until([&] { return answer.has_value(); });
        // A refusal would be quicker than a real answer and spoil the figure, so any status but
        // 200 marks the run as failed.
        if (!answer || answer->status != 200) state.SkipWithError("the call failed");
        benchmark::DoNotOptimize(answer);
    }

    // The channel answers with script text and has no status, so the arrival of a script is what
    // counts here.
    void channel_call(const std::string& message, benchmark::State& state) {
        std::optional<std::string> script;
        app->host_sink().channel_message("main", message,
                                         "https://" + std::string(definition::game_host()) + "/hra/hra.html",
                                         [&script](std::string s) { script = std::move(s); });
        if (!script) backend.run_posted_until([&] { return script.has_value(); });
        if (!script) state.SkipWithError("the call failed");
        benchmark::DoNotOptimize(script);
    }

    // A relayed answer carries a kind in place of a status, and only Kind::Answer passes.
    void relayed_call(const RelayedCall& call, benchmark::State& state) {
        std::optional<RelayAnswer> answer;
        app->host_sink().relayed_call("main", call, [&answer](RelayAnswer a) { answer = std::move(a); });
        if (!answer) backend.run_posted_until([&] { return answer.has_value(); });
        if (!answer || answer->kind != RelayAnswer::Kind::Answer) state.SkipWithError("the call failed");
        benchmark::DoNotOptimize(answer);
    }
};

void BM_HttpAppVersion(benchmark::State& state) {
    BridgeBench bench;
    const auto prepared = bench.request("plugin%3Aapp%7Cversion", "{}");
    for (auto _ : state) bench.http_call(prepared, state);
}
BENCHMARK(BM_HttpAppVersion);

void BM_HttpWindowIsFullscreen(benchmark::State& state) {
    BridgeBench bench;
    const auto prepared = bench.request("plugin%3Awindow%7Cis_fullscreen", R"({"label":"main"})");
    for (auto _ : state) bench.http_call(prepared, state);
}
BENCHMARK(BM_HttpWindowIsFullscreen);

void BM_ChannelAppVersion(benchmark::State& state) {
    BridgeBench bench;
    // The key can be spliced into the JSON unescaped because the Z85 alphabet has neither quotes
    // nor backslashes.
    const std::string message = R"({"cmd":"plugin:app|version","callback":12,"error":13,"key":")" +
                                bench.key + R"(","payload":{}})";
    for (auto _ : state) bench.channel_call(message, state);
}
BENCHMARK(BM_ChannelAppVersion);

void BM_ChannelWindowIsFullscreen(benchmark::State& state) {
    BridgeBench bench;
    // The same query as BM_HttpWindowIsFullscreen, so the two differ in transport and not in the
    // work asked for.
    const std::string message = R"({"cmd":"plugin:window|is_fullscreen","callback":12,"error":13,"key":")" +
                                bench.key + R"(","payload":{"label":"main"}})";
    for (auto _ : state) bench.channel_call(message, state);
}
BENCHMARK(BM_ChannelWindowIsFullscreen);

// As the isolated world relays it: the key and the engine's origin beside
// the page scripts' text.
void BM_RelayAppVersion(benchmark::State& state) {
    BridgeBench bench;
    const RelayedCall call{bench.key, "https://" + std::string(definition::game_host()),
                           R"({"error":13,"callback":12,"cmd":"plugin:app|version","payload":{}})", true};
    for (auto _ : state) bench.relayed_call(call, state);
}
BENCHMARK(BM_RelayAppVersion);

}  // namespace

BENCHMARK_MAIN();
