// A window whose page dies or cannot load: reload once, then the built-in
// page; unreachable hosts get the built-in page with a timed retry.
#include <gtest/gtest.h>

#include <regex>

#include "host/page_state/page_recovery.hpp"
#include "host_fixture.hpp"

namespace veloria::host::testing {
namespace {

using namespace std::chrono_literals;
using Kind = RecoveryStep::Kind;

// The data the core wrote into a built-in page.
nlohmann::json page_data(const std::string& html) {
    // In the default regex grammar `.` stops at a line end, so the whole object has to stand on
    // one line of the page. The greedy match runs to the last `};` of that line, which keeps
    // nested braces or a `};` inside the URL in one piece.
    static const std::regex data(R"(const data = (\{.*\});)");
    std::smatch found;
    // A page without the data line yields a JSON null, so the caller's comparison fails with a
    // readable message instead of an exception from the parser.
    if (!std::regex_search(html, found, data)) return nullptr;
    return nlohmann::json::parse(found[1].str());
}

TEST(PageRecovery, ReloadsOnceThenShowsTheCrashPage) {
    PageRecovery recovery("https://veloria.example/hra/hra.html");
    // Times are counted from a fixed point and passed in, so the cases can jump over the crash
    // window without waiting.
    const auto t0 = PageRecovery::Clock::time_point{} + 1h;
    struct Case {
        const char* name;
        std::chrono::seconds at;
        Kind expected;
    };
    // The rows form one running history on the same object, so their order matters. The last row
    // comes exactly kCrashWindow after the crash at 6s: a gap equal to the window already earns a
    // new reload.
    const Case cases[] = {
        {"first crash", 0s, Kind::Reload},
        {"again soon after the reload", 5s, Kind::ShowPage},
        {"again right after that", 6s, Kind::ShowPage},
        {"long after the last one", 6s + PageRecovery::kCrashWindow, Kind::Reload},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto step = recovery.renderer_gone("https://veloria.example/hra/hra.html?x=1", t0 + c.at);
        EXPECT_EQ(step.kind, c.expected);
        if (step.kind == Kind::ShowPage) {
            // The crashed address has a query that the start page lacks, so this fails if the step
            // falls back to the start page for an ordinary web address.
            EXPECT_EQ(step.url, "https://veloria.example/hra/hra.html?x=1");
            // The whole object is compared, so an extra field fails as well as a missing or wrong
            // one.
            EXPECT_EQ(page_data(step.html),
                      (nlohmann::json{{"variant", "crashed"}, {"url", step.url}, {"host", "veloria.example"},
                                      {"retrySeconds", 0}}))
                << "no timer: a page that keeps crashing is not retried on its own";
        }
    }
}

TEST(PageRecovery, RetriesTheStartPageWhenTheEngineNamesNoWebPage) {
    PageRecovery recovery("https://veloria.example/hra/hra.html");
    const auto now = PageRecovery::Clock::now();
    // The first crash uses up the automatic reload. The crashes below come one second later,
    // inside the window, and so ask for the built-in page, whose URL is the one to check.
    ASSERT_EQ(recovery.renderer_gone("about:blank", now).kind, Kind::Reload);
    // None of these can be retried as a web page: a blank page, an empty address, inline data and
    // a `velasset:` address. For each, both entry points must fall back to the URL given to the
    // constructor.
    for (const char* shown : {"about:blank", "", "data:text/html,<p>x", "velasset://localhost/"}) {
        SCOPED_TRACE(shown);
        EXPECT_EQ(recovery.renderer_gone(shown, now + 1s).url, "https://veloria.example/hra/hra.html");
        EXPECT_EQ(recovery.load_failed(shown, LoadFailure::Unreachable).url,
                  "https://veloria.example/hra/hra.html");
    }
}

TEST(PageRecovery, OnlyUnreachableOrInsecureHostsGetThePage) {
    // The object is const here, unlike in the crash tests, so load_failed has to stay callable
    // without a mutable recovery.
    const PageRecovery recovery("https://veloria.example/hra/hra.html");
    struct Case {
        LoadFailure failure;
        Kind kind;
        const char* variant;
    };
    // A null variant marks the failures that must leave the window alone; for those rows the page
    // data is not looked at.
    const Case cases[] = {
        {LoadFailure::Unreachable, Kind::ShowPage, "unreachable"},
        {LoadFailure::Insecure, Kind::ShowPage, "insecure"},
        {LoadFailure::Cancelled, Kind::Nothing, nullptr},
        {LoadFailure::Other, Kind::Nothing, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.failure));
        const auto step = recovery.load_failed("https://play.veloria.example/hra/hra.html", c.failure);
        EXPECT_EQ(step.kind, c.kind);
        if (c.variant) {
            // The host is that of the failed address, `play.veloria.example`, and not that of the
            // start page. The retry time is kRetrySeconds, where a crashed page carries 0.
            EXPECT_EQ(page_data(step.html),
                      (nlohmann::json{{"variant", c.variant},
                                      {"url", "https://play.veloria.example/hra/hra.html"},
                                      {"host", "play.veloria.example"},
                                      {"retrySeconds", PageRecovery::kRetrySeconds}}));
        }
    }
}

TEST(PageRecovery, AUrlCannotBreakOutOfThePageScript) {
    // An HTML parser ends a script element at `</script>` even inside a JavaScript string, so
    // quoting alone would not hold this URL.
    const std::string url = "https://veloria.example/</script><script>alert(1)</script>&<!--";
    const std::string html = recovery_page("unreachable", url, 10);
    // The page needs a `</script>` of its own, so the search includes the text before the tag,
    // which can only come from the URL.
    EXPECT_EQ(html.find("alert(1)</script>"), std::string::npos);
    // The URL ends in `<!--`, so an unescaped copy would be followed by the closing quote of its
    // literal. Searching for both together leaves an ordinary HTML comment in the page alone.
    EXPECT_EQ(html.find("<!--\""), std::string::npos);
    EXPECT_EQ(page_data(html)["url"], url) << "the page still gets the exact URL as data";
    // The page was rendered as "unreachable", yet it must hold the texts of all three variants.
    for (const char* text : {"The game stopped unexpectedly", "Can't reach the game server",
                             "Secure connection failed"}) {
        EXPECT_NE(html.find(text), std::string::npos) << text;
    }
}

class RecoveryThroughTheCore : public HostTest {};

TEST_F(RecoveryThroughTheCore, CrashesReloadThenShowThePageAndDropTheOldPage) {
    HeadlessWindow& window = *backend.window("main");
    // This listener can hold a close back, so the answer to close_requested below tells whether it
    // is still registered.
    ASSERT_TRUE(core->events().listen(Listener{"veloria:close-requested", 0, EventTarget{EventTarget::Kind::Window, "main"},
                                               5, "main", game_origin(), /*holds_close=*/true}));
    // Taken before the crash, since the comparison below needs the identity of the old document.
    const auto page = core->page_of("main");

    app->host_sink().renderer_gone("main", game_page());
    EXPECT_EQ(window.reloads(), 1);
    EXPECT_TRUE(window.builtin_pages().empty());
    EXPECT_NE(core->page_of("main"), page) << "the crashed document is gone";
    EXPECT_TRUE(app->host_sink().close_requested("main")) << "its close listener went with it";

    // This second crash follows at once and so falls inside the crash window. The reload count
    // stays at 1 and the built-in page is shown instead.
    app->host_sink().renderer_gone("main", game_page());
    EXPECT_EQ(window.reloads(), 1) << "no second automatic reload";
    ASSERT_EQ(window.builtin_pages().size(), 1u);
    EXPECT_EQ(window.builtin_pages()[0].url, game_page());
    EXPECT_EQ(page_data(window.builtin_pages()[0].html)["variant"], "crashed");

    app->host_sink().renderer_gone("nobody", game_page());  // no such window: nothing happens
}

TEST_F(RecoveryThroughTheCore, FailedLoadsShowThePageOnlyForNetworkFailures) {
    HeadlessWindow& window = *backend.window("main");
    // The result says whether the built-in page was shown. It is false for failures that need no
    // page and, at the end, for a window that does not exist.
    EXPECT_FALSE(app->host_sink().load_failed("main", game_page(), LoadFailure::Cancelled));
    EXPECT_FALSE(app->host_sink().load_failed("main", game_page(), LoadFailure::Other));
    EXPECT_TRUE(window.builtin_pages().empty());

    EXPECT_TRUE(app->host_sink().load_failed("main", game_page(), LoadFailure::Unreachable));
    ASSERT_EQ(window.builtin_pages().size(), 1u);
    EXPECT_EQ(page_data(window.builtin_pages()[0].html)["variant"], "unreachable");
    EXPECT_FALSE(app->host_sink().load_failed("gone", game_page(), LoadFailure::Unreachable));
}

}  // namespace
}  // namespace veloria::host::testing
