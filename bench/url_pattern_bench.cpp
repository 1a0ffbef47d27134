// Matching page URLs against the permission table's two origin patterns.
// "parsed": the URL is parsed once and only the match is timed; "string":
// parse and match, as a bridge call does.
#include <benchmark/benchmark.h>

#include <string>

#include "url/url.hpp"
#include "url/url_pattern.hpp"

namespace {

using veloria::url::UrlPattern;

// Must stay above the URL constants below: they are built from it at start-up, and globals of one
// source file are initialized in the order they are defined.
const std::string kHost = "veloria.example";

// Aborts on a pattern that doesn't build, since no benchmark here could give a meaningful figure
// without it.
UrlPattern pattern(const std::string& text) {
    auto p = UrlPattern::create_origin_pattern(text);
    if (!p) std::abort();
    return std::move(p.value());
}

const UrlPattern& host_pattern() {
    // Built on the first call and kept. The callers make that call before their timed loop starts,
    // so building the pattern isn't part of any measurement.
    static const UrlPattern p = pattern("https://" + kHost + "/*");
    return p;
}
const UrlPattern& subdomain_pattern() {
    static const UrlPattern p = pattern("https://*." + kHost + "/*");
    return p;
}

const std::string kGameUrl = "https://" + kHost + "/hra/hra.html?lang=cs&session=4f1c2b7e#lobby";
const std::string kSubdomainUrl = "https://cdn." + kHost + "/hra/hra.html?lang=cs#lobby";
// The host starts with the permitted name but goes on after it, so it belongs to another domain. A
// matcher that compared just the beginning would accept it.
const std::string kForeignUrl = "https://" + kHost + ".evil.tld/hra/hra.html?lang=cs#lobby";

// Checks the answer once before timing, so a pattern that gives the wrong result shows up as an
// error instead of a plausible figure. The URL is parsed here, outside the loop.
void run_parsed(benchmark::State& state, const UrlPattern& p, const std::string& url, bool expect) {
    auto parsed = veloria::url::parse(url);
    if (!parsed || p.test(*parsed) != expect) {
        state.SkipWithError("unexpected match result");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(p.test(*parsed));
}

void run_string(benchmark::State& state, const UrlPattern& p, const std::string& url, bool expect) {
    if (p.test(url) != expect) {
        state.SkipWithError("unexpected match result");
        return;
    }
    // Passes the text rather than a parsed URL, so every iteration pays for the parse as well as
    // the match.
    for (auto _ : state) benchmark::DoNotOptimize(p.test(url));
}

void BM_HostPatternParsed(benchmark::State& s) { run_parsed(s, host_pattern(), kGameUrl, true); }
void BM_SubdomainPatternParsed(benchmark::State& s) { run_parsed(s, subdomain_pattern(), kSubdomainUrl, true); }
void BM_NonMatchingParsed(benchmark::State& s) {
    auto parsed = veloria::url::parse(kForeignUrl);
    // Both patterns must refuse the URL. This check also builds the two static patterns before the
    // loop.
    if (!parsed || host_pattern().test(*parsed) || subdomain_pattern().test(*parsed)) {
        s.SkipWithError("unexpected match result");
        return;
    }
    for (auto _ : s) {
        // One iteration runs two tests, so the reported time is for the pair, not for a single
        // match.
        benchmark::DoNotOptimize(host_pattern().test(*parsed));
        benchmark::DoNotOptimize(subdomain_pattern().test(*parsed));
    }
}
void BM_HostPatternString(benchmark::State& s) { run_string(s, host_pattern(), kGameUrl, true); }
void BM_SubdomainPatternString(benchmark::State& s) { run_string(s, subdomain_pattern(), kSubdomainUrl, true); }

// A pattern that needs the regular-expression engine, for comparison.
void BM_RegexpPatternParsed(benchmark::State& s) {
    // The game URL has no subdomain, so the optional group stays out of the match; section takes
    // "hra" and page takes "hra" from "hra.html".
    static const UrlPattern p = pattern("https://{:sub.}?" + kHost + "/:section/:page.html");
    run_parsed(s, p, kGameUrl, true);
}

// Custom regexp groups, and the groups a match gives.
void BM_CustomRegexpParsed(benchmark::State& s) {
    // The doubled backslash puts \. into the pattern, a literal dot. The game URL matches with
    // "hra" from the list of alternatives and "hra" as the lowercase page name.
    static const UrlPattern p = pattern("https://" + kHost + "/:section(hra|lobby)/:page([a-z]+)\\.html");
    run_parsed(s, p, kGameUrl, true);
}
void BM_RegexpPatternExec(benchmark::State& s) {
    static const UrlPattern p = pattern("https://{:sub.}?" + kHost + "/:section/:page.html");
    // The subdomain URL makes the optional group take part, with sub as "cdn", so exec has three
    // named groups to fill in.
    auto parsed = veloria::url::parse(kSubdomainUrl);
    if (!parsed || !p.exec(*parsed)) {
        s.SkipWithError("unexpected match result");
        return;
    }
    for (auto _ : s) benchmark::DoNotOptimize(p.exec(*parsed));
}
// A long path through segment groups.
void BM_RegexpLongPathParsed(benchmark::State& s) {
    static const UrlPattern p = pattern("https://" + kHost + "/:first/:rest+");
    std::string url = "https://" + kHost;
    // Gives /segment0 to /segment39: first takes segment0 and the repeated rest group has to cover
    // the other 39 segments.
    for (int i = 0; i < 40; ++i) url += "/segment" + std::to_string(i);
    run_parsed(s, p, url, true);
}

BENCHMARK(BM_HostPatternParsed);
BENCHMARK(BM_SubdomainPatternParsed);
BENCHMARK(BM_NonMatchingParsed);
BENCHMARK(BM_HostPatternString);
BENCHMARK(BM_SubdomainPatternString);
BENCHMARK(BM_RegexpPatternParsed);
BENCHMARK(BM_CustomRegexpParsed);
BENCHMARK(BM_RegexpPatternExec);
BENCHMARK(BM_RegexpLongPathParsed);

}  // namespace

BENCHMARK_MAIN();
