// The developer build's start page from VELORIA_DEV_URL and the grant to its
// origin; compiled twice, so the release build shows it has neither.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "definition/app_definition.hpp"
#include "definition/game_site.hpp"

namespace veloria::definition {
namespace {

constexpr const char* kVariable = "VELORIA_DEV_URL";

// Each test sets the variable in the process environment and then builds a definition, so set has
// to come before build.
class DeveloperUrl : public ::testing::Test {
protected:
    // Runs even after a fatal assertion, so a value does not leak into the next test of the same
    // process.
    void TearDown() override { ::unsetenv(kVariable); }
    // The last argument overwrites an existing value, which the loops below need because they set
    // the variable several times in one test.
    static void set(const char* value) { ASSERT_EQ(::setenv(kVariable, value, 1), 0); }

    // Aborts on failure because there is no definition to return.
    static AppDefinition build() {
        auto built = build_app_definition({});
        if (!built.ok()) {
            ADD_FAILURE() << built.error().message;
            std::abort();
        }
        return std::move(built).value();
    }

    // How many granted commands a page at `page` in window `window` may call.
    static std::size_t granted_to(const AppDefinition& d, const std::string& page,
                                  const std::string& window = "main") {
        auto url = url::parse(page);
        EXPECT_TRUE(url.ok()) << page;
        std::size_t count = 0;
        // The window label is passed as the web-view label too. Going through the granted list
        // makes the result either 0 or the full count when a grant covers every command alike.
        for (const auto& id : d.permission_set.granted_identifiers())
            if (d.permission_set.allows(id, window, window, CallerOrigin::remote(*url))) ++count;
        return count;
    }
};

const std::string kGamePage = std::string(game_page_url());
// The number of commands granted to the game page, so a page that gets only some of them fails the
// comparison.
constexpr std::size_t kAll = 96;

#ifdef VELORIA_DEVELOPER_BUILD

TEST_F(DeveloperUrl, OpensThePageAndGrantsItsOriginOnly) {
    const struct {
        const char* start;
        const char* expected_start;
        std::vector<std::pair<const char*, bool>> callers;
    } cases[] = {
        {"http://localhost:5173/game/index.html?level=2#top",
         "http://localhost:5173/game/index.html?level=2#top",
         {{"http://localhost:5173/", true},
          {"http://localhost:5173/other/page.html?x=1#y", true},
          {"https://localhost:5173/", false},
          {"http://localhost:5174/", false},
          {"http://localhost/", false},
          {"http://127.0.0.1:5173/", false},
          {"http://sub.localhost:5173/", false},
          {"http://localhost.evil.example:5173/", false}}},
        // The default port is the only port admitted.
        {"https://dev.example/", "https://dev.example/",
         {{"https://dev.example:443/a", true},
          {"https://dev.example:8443/a", false},
          {"http://dev.example/a", false},
          {"https://x.dev.example/a", false}}},
        {"http://[::1]:8080", "http://[::1]:8080/",
         {{"http://[::1]:8080/index.html", true}, {"http://[::2]:8080/", false}}},
        {"http://127.0.0.1:3000/", "http://127.0.0.1:3000/",
         {{"http://127.0.0.1:3000/x", true}, {"http://127.0.0.10:3000/x", false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        set(c.start);
        const AppDefinition d = build();
        EXPECT_EQ(d.developer_start_page, std::optional<std::string>(c.expected_start));
        for (const auto& [caller, granted] : c.callers)
            EXPECT_EQ(granted_to(d, caller), granted ? kAll : 0) << caller;
        // Only window "main", and the game host keeps its grant.
        EXPECT_EQ(granted_to(d, c.expected_start, "other"), 0u);
        EXPECT_EQ(granted_to(d, kGamePage), kAll);
        // Nothing beyond the game host's commands.
        auto page = url::parse(c.expected_start);
        // maximize is not among the granted commands, so the start page must be refused it as
        // well.
        EXPECT_FALSE(d.permission_set.allows("plugin:window|maximize", "main", "main",
                                             CallerOrigin::remote(*page)));
    }
}

TEST_F(DeveloperUrl, UnsetOrEmptyOpensTheGamePage) {
    // The null entry has to come first. It leaves the environment alone, and after the empty
    // string had been set it would no longer stand for an unset variable.
    for (const char* value : {static_cast<const char*>(nullptr), ""}) {
        if (value) set(value);
        const AppDefinition d = build();
        EXPECT_FALSE(d.developer_start_page.has_value());
        EXPECT_EQ(granted_to(d, "http://localhost:5173/"), 0u);
        EXPECT_EQ(granted_to(d, kGamePage), kAll);
    }
}

// A set but unusable value fails the build rather than falling back silently. "localhost:5173" is
// refused because a URL parser reads "localhost" as its scheme, and "/index.html" because it has
// no base to resolve against.
TEST_F(DeveloperUrl, RefusesWhatIsNotAnHttpPage) {
    for (const char* value : {"localhost:5173", "/index.html", "not a url", "file:///tmp/index.html",
                              "javascript:alert(1)", "ws://localhost:5173/", "http://"}) {
        SCOPED_TRACE(value);
        set(value);
        auto built = build_app_definition({});
        ASSERT_FALSE(built.ok());
        // The message has to name the variable, so that a developer can see which setting to
        // correct.
        EXPECT_NE(built.error().message.find(kVariable), std::string::npos) << built.error().message;
    }
}

#else

TEST_F(DeveloperUrl, TheReleaseBuildIgnoresIt) {
    // The last value would be an error in a developer build; here build must still succeed, as the
    // variable has no effect.
    for (const char* value : {"http://localhost:5173/", "https://elsewhere.example/", "not a url"}) {
        SCOPED_TRACE(value);
        set(value);
        const AppDefinition d = build();
        EXPECT_EQ(granted_to(d, "http://localhost:5173/"), 0u);
        EXPECT_EQ(granted_to(d, "https://elsewhere.example/"), 0u);
        EXPECT_EQ(granted_to(d, kGamePage), kAll);
        // Three rows are the local one and two for the game host. A developer origin would show up
        // as a fourth.
        for (const auto& id : d.permission_set.granted_identifiers())
            EXPECT_EQ(d.permission_set.allow_rows(id).size(), 3u) << id;
    }
}

#endif

}  // namespace
}  // namespace veloria::definition
