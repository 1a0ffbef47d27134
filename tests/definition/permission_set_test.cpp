/*
 * Checks which commands a caller may run, given its window label and the origin of its page. One
 * permission set is built for the game host and shared by the tests, which only read it. They
 * first inspect its contents, meaning the command list and the three allow rows behind each
 * command, and then ask it for decisions on pages that should pass and pages that should not. The
 * expected commands are listed here by hand, so granting or withdrawing one requires an edit in
 * both places.
 */
#include "definition/permission_set.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "definition/game_site.hpp"

namespace veloria::definition {
namespace {

// The granted commands, written out independently of the source table.
std::vector<std::string> expected_identifiers() {
    // Grouped to keep the list readable; the loop below joins the parts, so group "app" and
    // command "version" give "plugin:app|version". The groups add up to 8 + 4 + 5 + 22 + 8 + 1 +
    // 12 + 4 + 32 = 96 commands.
    const std::pair<const char*, std::vector<const char*>> groups[] = {
        {"app",
         {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
          "supports_multiple_windows", "version", "shell_version"}},
        {"event", {"emit", "emit_to", "listen", "unlisten"}},
        {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
        {"menu",
         {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
          "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
          "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
          "set_checked", "set_enabled", "set_icon", "set_text", "text"}},
        {"path",
         {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
          "resolve_directory"}},
        {"resources", {"close"}},
        {"tray",
         {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
          "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
          "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
        {"webview",
         {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
        {"window",
         {"activity_name", "available_monitors", "current_monitor", "cursor_position",
          "get_all_windows", "inner_position", "inner_size", "internal_toggle_maximize",
          "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused",
          "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized",
          "is_resizable", "is_visible", "monitor_from_point", "outer_position", "outer_size",
          "primary_monitor", "scale_factor", "scene_identifier", "theme", "title", "center",
          "close", "set_decorations", "set_fullscreen"}},
    };
    std::vector<std::string> out;
    for (const auto& [group, commands] : groups)
        for (const char* command : commands)
            out.push_back(std::string("plugin:") + group + "|" + command);
    // The result is compared element by element with the sorted list of the set, so the order of
    // the groups above must not matter.
    std::sort(out.begin(), out.end());
    return out;
}

// Holds one set for the whole suite, built before the first test and deleted after the last. Tests
// must not change it, or their results would depend on their order.
class PermissionSetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        auto built = PermissionSet::build(game_host());
        ASSERT_TRUE(built.ok()) << built.error().message;
        set_ = new PermissionSet(std::move(built).value());
    }
    // The pointer is cleared so that a repeated set-up starts from null.
    static void TearDownTestSuite() {
        delete set_;
        set_ = nullptr;
    }

    // A page that does not parse is recorded as a failure and turned into a caller without a URL,
    // which avoids reading a missing value.
    static CallerOrigin remote(const std::string& page) {
        auto parsed = url::parse(page);
        EXPECT_TRUE(parsed.ok()) << page;
        return CallerOrigin::remote(parsed.ok() ? std::optional<url::Url>(parsed.value())
                                                : std::nullopt);
    }
    static std::string host() { return std::string(game_host()); }

    static PermissionSet* set_;
};
PermissionSet* PermissionSetTest::set_ = nullptr;

TEST_F(PermissionSetTest, GrantsExactlyTheListedCommands) {
    const auto granted = set_->granted_identifiers();
    EXPECT_EQ(granted.size(), 96u);
    // Equality catches an extra command as well as a missing one; the separate count above gives a
    // shorter message when the two differ.
    EXPECT_EQ(granted, expected_identifiers());
    EXPECT_TRUE(std::is_sorted(granted.begin(), granted.end()));
}

// Each command must carry the same rows in the same order: local pages, the game host itself, then
// its subdomains. The rows have to be identical because a difference for a single command would be
// hard to notice in the allow and refuse tests.
TEST_F(PermissionSetTest, EveryCommandHasTheThreeRowsInOrder) {
    // Remembers the pattern objects of the first command, one for the exact host and one for
    // subdomains, so that later commands can be compared by address.
    const url::UrlPattern* first_pattern[2] = {nullptr, nullptr};
    for (const auto& identifier : set_->granted_identifiers()) {
        SCOPED_TRACE(identifier);
        EXPECT_TRUE(set_->deny_rows(identifier).empty());
        const auto& rows = set_->allow_rows(identifier);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0].kind, OriginKind::Local);
        EXPECT_EQ(rows[0].remote_pattern, nullptr);
        // Two patterns are needed because "*." requires a label before the host and so does not
        // match the bare host.
        const char* const hostnames[2] = {"", "*."};
        for (int i = 0; i < 2; ++i) {
            const auto& row = rows[i + 1];
            EXPECT_EQ(row.kind, OriginKind::Remote);
            // Fatal, because the checks below dereference the pattern.
            ASSERT_NE(row.remote_pattern, nullptr);
            EXPECT_EQ(row.remote_pattern->protocol(), "https");
            // hostnames[i] is a const char*, and adding the std::string from host() makes this a
            // string concatenation.
            EXPECT_EQ(row.remote_pattern->hostname(), hostnames[i] + host());
            EXPECT_EQ(row.remote_pattern->pathname(), "/*");
            EXPECT_EQ(row.remote_pattern->search(), "*");
            EXPECT_EQ(row.remote_pattern->hash(), "*");
            // Compiled once: every command shares the same two patterns.
            if (!first_pattern[i]) first_pattern[i] = row.remote_pattern.get();
            EXPECT_EQ(row.remote_pattern.get(), first_pattern[i]);
        }
        // Every row is bound to the window "main". An empty web-view list means that the web-view
        // label is not a way in, and no row carries a scope.
        for (const auto& row : rows) {
            ASSERT_EQ(row.window_patterns.size(), 1u);
            EXPECT_EQ(row.window_patterns[0].pattern(), "main");
            EXPECT_TRUE(row.webview_patterns.empty());
            EXPECT_FALSE(row.scope.has_value());
        }
    }
    // Asking for a command that was not granted yields an empty list, not an error.
    EXPECT_TRUE(set_->allow_rows("plugin:window|maximize").empty());
}

// The list covers the edges of what is allowed: ":443" is the default port of https and is dropped
// in parsing, and "a.b." shows that the wildcard spans more than one label. Path, query and
// fragment make no difference.
TEST_F(PermissionSetTest, AllowsEveryGrantedCommandFromGamePages) {
    const CallerOrigin callers[] = {
        CallerOrigin::local(),
        remote("https://" + host() + "/hra/hra.html?x#y"),
        remote("https://" + host() + "/"),
        remote("https://" + host() + ":443/hra/hra.html"),
        remote("https://play." + host() + "/hra/hra.html"),
        remote("https://a.b." + host() + "/deep/path?q=1#frag"),
    };
    // Uses the handwritten list rather than the set's own, so a command missing from the set fails
    // here too.
    for (const auto& identifier : expected_identifiers()) {
        for (std::size_t i = 0; i < std::size(callers); ++i)
            EXPECT_TRUE(set_->allows(identifier, "main", "main", callers[i]))
                << identifier << " from caller " << i;
    }
}

// Each row starts from an allowed call and usually changes one thing, so a failure points at the
// part of the check that was too loose. Labels and identifiers must match exactly, including
// letter case.
TEST_F(PermissionSetTest, RefusesOtherPagesWindowsAndCommands) {
    const std::string game = "https://" + host() + "/hra/hra.html";
    const struct {
        const char* why;
        std::string identifier;
        std::string window;
        // Local rows show that a local page is still limited to window "main" and to the granted
        // commands.
        std::optional<std::string> page;  // absent: local
    } cases[] = {
        {"plain http", "plugin:window|is_fullscreen", "main", "http://" + host() + "/hra/hra.html"},
        {"plain http subdomain", "plugin:window|is_fullscreen", "main",
         "http://www." + host() + "/"},
        {"other host", "plugin:window|is_fullscreen", "main", "https://other.example/hra/hra.html"},
        {"host as a prefix", "plugin:window|is_fullscreen", "main",
         "https://" + host() + ".evil.example/"},
        {"host as a suffix", "plugin:window|is_fullscreen", "main", "https://evil" + host() + "/"},
        {"host as user info", "plugin:window|is_fullscreen", "main",
         "https://" + host() + "@evil.example/"},
        {"host in the query", "plugin:window|is_fullscreen", "main",
         "https://evil.example/?u=" + game},
        {"other port", "plugin:window|is_fullscreen", "main", "https://" + host() + ":8443/"},
        {"websocket scheme", "plugin:window|is_fullscreen", "main", "wss://" + host() + "/"},
        {"other window", "plugin:window|is_fullscreen", "main2", game},
        {"window label case", "plugin:window|is_fullscreen", "Main", game},
        {"empty window label", "plugin:window|is_fullscreen", "", game},
        {"other window, local", "plugin:app|version", "main2", std::nullopt},
        {"ungranted: maximize", "plugin:window|maximize", "main", game},
        {"ungranted: set_title", "plugin:window|set_title", "main", game},
        {"ungranted: create window", "plugin:webview|create_webview_window", "main", game},
        {"ungranted: exit", "plugin:process|exit", "main", game},
        {"ungranted: app exit", "plugin:app|exit", "main", game},
        {"ungranted, local", "plugin:window|maximize", "main", std::nullopt},
        {"ungranted: application command", "version", "main", game},
        {"identifier case", "plugin:window|Is_fullscreen", "main", game},
        {"identifier case, local", "Plugin:app|version", "main", std::nullopt},
        {"identifier prefix", "plugin:window|is_full", "main", game},
        {"identifier suffix", "plugin:window|is_fullscreen2", "main", game},
        {"identifier with trailing bar", "plugin:window|is_fullscreen|", "main", game},
        {"identifier with space", "plugin:window|is_fullscreen ", "main", std::nullopt},
        {"empty identifier", "", "main", std::nullopt},
    };
    for (const auto& c : cases) {
        const CallerOrigin caller = c.page ? remote(*c.page) : CallerOrigin::local();
        EXPECT_FALSE(set_->allows(c.identifier, c.window, "main", caller)) << c.why;
    }
}

// A remote caller whose URL is unknown must be refused, and must not be treated as local. Both
// commands are granted to known pages, so the missing URL is the only reason for the refusal.
TEST_F(PermissionSetTest, RefusesAnUnidentifiedRemoteCaller) {
    for (const auto& identifier : {"plugin:window|is_fullscreen", "plugin:app|version"})
        EXPECT_FALSE(set_->allows(identifier, "main", "main", CallerOrigin::remote(std::nullopt)));
}

TEST_F(PermissionSetTest, WebViewLabelDoesNotStandInForTheWindow) {
    // No web-view patterns are granted: only the window label counts.
    EXPECT_TRUE(set_->allows("plugin:window|center", "main", "anything", CallerOrigin::local()));
    // The same two labels matter differently: "main" as the web-view label does not help when the
    // window is "other".
    EXPECT_FALSE(set_->allows("plugin:window|center", "other", "main", CallerOrigin::local()));
}

// An empty host must fail the build, so that no set exists whose patterns lack a real host name.
TEST(PermissionSetBuild, RejectsAnEmptyHost) {
    EXPECT_FALSE(PermissionSet::build("").ok());
}

}  // namespace
}  // namespace veloria::definition
