// Image bytes across the bridge, both ways: as the raw body and answer the
// HTTP form carries, and as the JSON arrays of numbers the channel carries.
// Figures are host-side costs for one call; bytes/s counts pixel bytes.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "definition/app_definition.hpp"
#include "definition/game_site.hpp"
#include "headless_backend.hpp"
#include "host/app_builder.hpp"
#include "host/application.hpp"
#include "host/bridge/z85.hpp"
#include "host/core/application_core.hpp"
#include "host/page_state/image_resource.hpp"
#include "url/url.hpp"

namespace {

using namespace veloria;
using namespace veloria::host;

// Measures what it costs the host to take in and hand out square RGBA images in different
// encodings. Two benchmarks send the pixels with plugin:image|new, as a raw body and as a JSON
// array; the other two register one image beforehand and ask for it with plugin:image|rgba, over
// HTTP and over the channel. pixels makes the test data at four bytes a pixel, and TransferBench
// holds the application and sends the calls. Throughput counts pixel bytes in each benchmark,
// while the wire_bytes counter shows how large the encoded form was.
std::vector<std::uint8_t> pixels(std::uint32_t side) {
    // Widening side first makes the product a size_t and not a 32-bit number. A side of 64 gives
    // 16,384 bytes.
    std::vector<std::uint8_t> out(std::size_t{side} * side * 4);
    // i * 7 alone would repeat every 256 bytes; the second term shifts the pattern by one every
    // 4096. Byte 0 is 0, while byte 4096 is 28,673 cut to eight bits, which is 1.
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
    return out;
}

struct TransferBench {
    testing::HeadlessBackend backend;
    std::shared_ptr<ApplicationCore> core;
    std::unique_ptr<Application> app;
    std::string key;

    TransferBench() {
        const std::vector<std::uint8_t> bytes(16, 7);
        backend.random_source = bytes;
        key = z85_encode(bytes).value();
        core = std::make_shared<ApplicationCore>(
            backend, key, std::move(definition::build_app_definition({}).value()));
        if (!assemble_core(*core)) std::abort();
        app = std::make_unique<Application>(core);
        WindowRequest request;
        request.label = "main";
        request.url = url::parse(definition::game_page_url()).value();
        if (!app->create_window(std::move(request))) std::abort();
    }

    std::string origin() const { return "https://" + std::string(definition::game_host()); }

    // The content type is a parameter because plugin:image|new is sent both as raw bytes and as
    // JSON. The body is taken by value and moved on, which saves a second copy of a large image.
    SchemeRequest request(const std::string& encoded_command, const char* type,
                          std::vector<std::uint8_t> body) const {
        SchemeRequest r;
        r.method = "POST";
        r.url = "velbridge://localhost/" + encoded_command;
        r.headers = {{"Content-Type", type}, {"Origin", origin()}, {"Veloria-Key", key},
                     {"Veloria-Callback", "12"}, {"Veloria-Error", "13"}};
        r.body = std::move(body);
        return r;
    }

    // The answer has to arrive before scheme_request returns, as no posted work is run here. The
    // result is the body's size, for the wire_bytes counter, or 0 without an answer.
    std::size_t http_call(const SchemeRequest& prepared, benchmark::State& state) {
        std::optional<SchemeResponse> answer;
        app->host_sink().scheme_request("main", "velbridge", prepared,
                                        [&answer](SchemeResponse r) { answer = std::move(r); });
        if (!answer || answer->status != 200) state.SkipWithError("the call failed");
        return answer ? answer->body.size() : 0;
    }

    std::size_t channel_call(const std::string& message, benchmark::State& state) {
        std::optional<std::string> script;
        app->host_sink().channel_message("main", message, origin() + "/hra/hra.html",
                                         [&script](std::string s) { script = std::move(s); });
        // Looks for success id 7, so a message passed in must name 7 as its callback. A script
        // that runs the error callback doesn't match.
        if (!script || script->find("runCallback(7,") == std::string::npos) state.SkipWithError("the call failed");
        return script ? script->size() : 0;
    }

    // The image is registered under the same window label and origin that the calls come from.
    std::uint64_t add_image(std::uint32_t side) {
        auto id = core->resources().add(DocumentOwner{"main", origin()}, std::make_shared<ImageResource>(RgbaImage{side, side, pixels(side)}));
        return id.value();
    }
};

// Page to host: plugin:image|new.
void BM_NewRawBody(benchmark::State& state) {
    TransferBench bench;
    const auto side = static_cast<std::uint32_t>(state.range(0));
    // Eight bytes go ahead of the pixels: two dimensions of four bytes each, low byte first.
    std::vector<std::uint8_t> body(8, 0);
    // Only the two low bytes of each dimension are filled, so side must stay below 65,536. A side
    // of 512 is written as 0, 2, 0, 0.
    body[0] = side & 0xFF, body[1] = side >> 8, body[4] = side & 0xFF, body[5] = side >> 8;
    const auto rgba = pixels(side);
    body.insert(body.end(), rgba.begin(), rgba.end());
    const auto prepared = bench.request("plugin%3Aimage%7Cnew", "application/octet-stream", body);
    for (auto _ : state) {
        bench.http_call(prepared, state);
        // Each call leaves a new image in the resource table. Without this, the 4 MiB images of
        // side 1024 would pile up over the iterations. The removal is inside the timed loop and so
        // part of the figure.
        bench.core->resources().remove_owner("main");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(rgba.size()));
    // For side 64 this is 16,392, the 16,384 pixel bytes and the 8 in front of them.
    state.counters["wire_bytes"] = static_cast<double>(body.size());
}

void BM_NewJsonArray(benchmark::State& state) {
    TransferBench bench;
    const auto side = static_cast<std::uint32_t>(state.range(0));
    const auto rgba = pixels(side);
    // The byte vector becomes an array of decimal numbers, so a pixel byte takes two to four
    // characters with its comma: 200 is sent as "200,".
    const std::string json = nlohmann::json{{"rgba", rgba}, {"width", side}, {"height", side}}.dump();
    const auto prepared = bench.request("plugin%3Aimage%7Cnew", "application/json", {json.begin(), json.end()});
    for (auto _ : state) {
        bench.http_call(prepared, state);
        bench.core->resources().remove_owner("main");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(rgba.size()));
    state.counters["wire_bytes"] = static_cast<double>(json.size());
}

// Host to page: plugin:image|rgba.
void BM_RgbaRawAnswer(benchmark::State& state) {
    TransferBench bench;
    const auto side = static_cast<std::uint32_t>(state.range(0));
    // Registered once, before the loop; each iteration asks for the same rid, so making the image
    // isn't timed.
    const auto rid = bench.add_image(side);
    const std::string args = "{\"rid\":" + std::to_string(rid) + "}";
    const auto prepared = bench.request("plugin%3Aimage%7Crgba", "application/json", {args.begin(), args.end()});
    std::size_t wire = 0;
    for (auto _ : state) wire = bench.http_call(prepared, state);
    // side is widened to 64 bits before multiplying. At side 1024 an iteration counts 4,194,304
    // bytes.
    state.SetBytesProcessed(state.iterations() * std::int64_t{side} * side * 4);
    state.counters["wire_bytes"] = static_cast<double>(wire);
}

void BM_RgbaChannelJsonArray(benchmark::State& state) {
    TransferBench bench;
    const auto side = static_cast<std::uint32_t>(state.range(0));
    const auto rid = bench.add_image(side);
    // The callback must be 7, the id channel_call searches the script for.
    const std::string message = nlohmann::json{{"cmd", "plugin:image|rgba"}, {"callback", 7}, {"error", 8},
                                               {"key", bench.key}, {"payload", {{"rid", rid}}}}.dump();
    std::size_t wire = 0;
    for (auto _ : state) wire = bench.channel_call(message, state);
    state.SetBytesProcessed(state.iterations() * std::int64_t{side} * side * 4);
    // Counts the whole script, so the callback wrapper is included along with the array.
    state.counters["wire_bytes"] = static_cast<double>(wire);
}

}  // namespace

// The sides 64, 512 and 1024 stand for 16 KiB, 1 MiB and 4 MiB of pixels. All four benchmarks use
// the same sides, so their rows can be set against each other.
BENCHMARK(BM_NewRawBody)->Arg(64)->Arg(512)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NewJsonArray)->Arg(64)->Arg(512)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RgbaRawAnswer)->Arg(64)->Arg(512)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RgbaChannelJsonArray)->Arg(64)->Arg(512)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
