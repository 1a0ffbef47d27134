/*
 * Checks the assembled application definition as a whole: its fixed identity and settings, how the
 * window icon is taken from a caller-supplied source, and that a moved definition still works. The
 * tests obtain their definition through one helper that stops the process when building fails, so
 * they can use the result directly. The expected values are written out here, which means a
 * deliberate change to a setting has to be made in this test too.
 */
#include "definition/app_definition.hpp"

#include <gtest/gtest.h>

#include <type_traits>

#include "definition/game_site.hpp"

namespace veloria::definition {
namespace {

static_assert(!std::is_copy_constructible_v<AppDefinition>, "one instance: moved, never copied");
// A throwing move would, for example, leave a half-moved definition behind.
static_assert(std::is_nothrow_move_constructible_v<AppDefinition>);

// A failed build has no definition to return, and gtest's ASSERT macros need a void function, so
// the failure is recorded and the process aborted.
AppDefinition build_or_fail(const IconSource& source) {
    auto built = build_app_definition(source);
    if (!built.ok()) {
        ADD_FAILURE() << built.error().message;
        std::abort();
    }
    return std::move(built).value();
}

TEST(AppDefinition, HoldsTheIdentityAndSettings) {
    const AppDefinition d = build_or_fail({});
    // Text fields are compared in one table so that a failure prints the field name. The semantic
    // version is compared with d.version, which keeps the parsed and the textual form in step.
    const struct {
        const char* field;
        std::string actual;
        std::string expected;
    } text_fields[] = {
        {"product_name", d.product_name, "Veloria"},
        {"version", d.version, "1.0.1"},
        {"identifier", d.identifier, "com.brightmere.veloria"},
        {"package_name", d.package_name, "veloria"},
        {"authors", d.authors, "Brightmere"},
        {"description", d.description, "Veloria desktop client"},
        {"frontend_dir", d.frontend_dir, "../dist"},
        {"semantic_version", d.semantic_version.to_string(), d.version},
        {"game_host", std::string(game_host()), VELORIA_GAME_HOST},
        {"game_page_url", std::string(game_page_url()), VELORIA_GAME_PAGE_URL},
    };
    for (const auto& f : text_fields) EXPECT_EQ(f.actual, f.expected) << f.field;

    EXPECT_EQ(d.semantic_version, (SemanticVersion{1, 0, 1, {}, {}}));
    EXPECT_TRUE(d.startup_windows.empty());
    EXPECT_TRUE(d.global_page_api);
    EXPECT_FALSE(d.content_security_policy.has_value());
    EXPECT_FALSE(d.freeze_prototype);
    EXPECT_FALSE(d.response_headers.has_value());
    EXPECT_FALSE(d.isolation);
    EXPECT_FALSE(d.fixed_runtime_dir.has_value());
    EXPECT_EQ(d.bundle_icons,
              (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/icon.ico"}));
    // The exact list of commands is compared in the permission set tests; here the count shows
    // that the full set reached the definition.
    EXPECT_EQ(d.permission_set.granted_identifiers().size(), 96u);
    EXPECT_EQ(d.assets.keys(), std::vector<std::string>{"/index.html"});
}

TEST(AppDefinition, TakesTheIconFromTheSource) {
    // Four bytes per pixel: 2 x 1 x 4 = 8 bytes, so this image is consistent.
    RgbaImage two_by_one{2, 1, {1, 2, 3, 4, 5, 6, 7, 8}};
    const struct {
        const char* name;
        IconSource source;
        bool expect_icon;
    } cases[] = {
        {"no source", {}, false},
        {"source without an icon", [] { return std::optional<RgbaImage>{}; }, false},
        {"source with an icon", [&] { return std::optional<RgbaImage>(two_by_one); }, true},
        {"pixels do not fit the size",
         [] { return std::optional<RgbaImage>(RgbaImage{2, 2, std::vector<std::uint8_t>(8)}); },
         false},
        {"empty image", [] { return std::optional<RgbaImage>(RgbaImage{}); }, false},
    };
    // An unusable image means no icon, not a failed build, since build_or_fail would abort. The 2
    // x 2 case needs 16 bytes but has 8.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AppDefinition d = build_or_fail(c.source);
        // Fatal on mismatch, because the lines below dereference the optional.
        ASSERT_EQ(d.default_window_icon.has_value(), c.expect_icon);
        if (c.expect_icon) {
            EXPECT_EQ(d.default_window_icon->width, 2u);
            EXPECT_EQ(d.default_window_icon->height, 1u);
            EXPECT_EQ(d.default_window_icon->pixels, two_by_one.pixels);
        }
    }
}

// The source may be costly or have side effects, so a build has to call it exactly once even when
// it yields nothing.
TEST(AppDefinition, AsksTheIconSourceOnce) {
    int calls = 0;
    const AppDefinition d = build_or_fail([&] {
        ++calls;
        return std::optional<RgbaImage>{};
    });
    EXPECT_EQ(calls, 1);
}

TEST(AppDefinition, MovesWhole) {
    AppDefinition first = build_or_fail([] { return std::optional<RgbaImage>(RgbaImage{1, 1, {9, 9, 9, 9}}); });
    AppDefinition second = std::move(first);
    EXPECT_EQ(second.product_name, "Veloria");
    ASSERT_TRUE(second.default_window_icon.has_value());
    // Goes through a real permission check and an asset lookup after the move, which would expose
    // members still tied to the moved-from object.
    EXPECT_TRUE(second.permission_set.allows("plugin:app|version", "main", "main",
                                             CallerOrigin::local()));
    EXPECT_TRUE(second.assets.get("/").ok());
}

}  // namespace
}  // namespace veloria::definition
