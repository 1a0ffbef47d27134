// Parsing speed of the URL parser on the game page URL and a few heavier inputs.
#include <benchmark/benchmark.h>

#include <string>

#include "url/url.hpp"

namespace {

void parse_url(benchmark::State& state, const char* input) {
    for (auto _ : state) {
        auto parsed = veloria::url::parse(input);
        // Marks the result as used, so the optimizer can't drop the parse and leave an empty loop
        // to time.
        benchmark::DoNotOptimize(parsed);
    }
    // The length leaves out the terminating zero: the game page URL counts 48 bytes, so 1000
    // iterations report 48000.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::char_traits<char>::length(input)));
}

BENCHMARK_CAPTURE(parse_url, game_page, "https://veloria.example/hra/hra.html?lang=en#top");
BENCHMARK_CAPTURE(parse_url, ipv6_and_credentials, "https://user:pass@[2001:db8::1]:8443/a/./b/../c?x=1");
// The literal is split because a hex escape takes in every hex digit that follows: joined up, \xBC
// would also swallow the c of "cher".
BENCHMARK_CAPTURE(parse_url, unicode_host, "https://b\xC3\xBC" "cher.example/\xC3\xA9t\xC3\xA9");

void parse_relative(benchmark::State& state) {
    // Parsed once before the loop, so the relative parse alone is timed; against this base the
    // input resolves to /assets/icon.png?v=3.
    auto base = veloria::url::parse("https://veloria.example/hra/hra.html?lang=en#top");
    for (auto _ : state) {
        auto parsed = veloria::url::parse("../assets/icon.png?v=3", &base.value());
        benchmark::DoNotOptimize(parsed);
    }
}
BENCHMARK(parse_relative);

void serialize_href(benchmark::State& state) {
    auto url = veloria::url::parse("https://veloria.example/hra/hra.html?lang=en#top");
    for (auto _ : state) {
        auto href = url->href();
        benchmark::DoNotOptimize(href);
    }
}
BENCHMARK(serialize_href);

}  // namespace

BENCHMARK_MAIN();
