/*
 * Assembles the single record the host runs on, in two phases. The steps that can fail come first:
 * the version is parsed, the permission set is built for the game host and, in a developer build,
 * the page from the environment is read and its origin granted. Each failure returns its error
 * before a record exists. The second phase moves the results into the record and fills in the
 * fixed settings.
 */
#include "definition/app_definition.hpp"

#include "definition/app_identity.hpp"
#include "definition/game_site.hpp"
#ifdef VELORIA_DEVELOPER_BUILD
#include "definition/developer_start.hpp"
#endif

namespace veloria::definition {

Result<AppDefinition> build_app_definition(const IconSource& icon_source) {
    // Identity.
    std::string product_name = "Veloria";
    std::string version = "1.0.1";
    std::string identifier = kAppIdentifier;

    // The icon comes before the version check: a platform releases whatever
    // it opened for the icon inside the source, whatever happens later.
    std::optional<RgbaImage> icon;
    // The source may be empty, and calling an empty std::function throws.
    if (icon_source) icon = icon_source();
    // Widening the width first keeps the product from wrapping at 32 bits where size_t is 64 bits
    // wide: 65536 by 65536 would otherwise come out as 0 and match an empty buffer. A 32 by 32
    // icon needs 4096 bytes.
    if (icon && (icon->width == 0 || icon->height == 0 ||
                 icon->pixels.size() != std::size_t{icon->width} * icon->height * 4))
        icon.reset();  // a malformed image is treated like no icon

    // Parsed from the same string that is stored below, which keeps the two version fields in
    // agreement.
    auto parsed = parse_semantic_version(version);
    if (!parsed) return parsed.error();

    auto permissions = PermissionSet::build(game_host());
    if (!permissions) return permissions.error();

#ifdef VELORIA_DEVELOPER_BUILD
    auto developer_page = developer_start_page_from_environment();
    if (!developer_page) return developer_page.error();
    // Two layers: the Result says whether reading the setting failed, the optional inside it
    // whether a page was named at all.
    if (*developer_page) {
        auto pattern = developer_origin_pattern(**developer_page);
        if (!pattern) return make_error(std::string(kDeveloperUrlVariable) + ": " + pattern.error().message);
        // Has to happen before the permission set is moved into the record.
        permissions->grant_developer_origin(std::move(pattern).value());
    }
#endif

    AppDefinition definition(std::move(permissions).value(), AssetTable::built_in());
    definition.product_name = std::move(product_name);
    definition.version = std::move(version);
    definition.semantic_version = std::move(parsed).value();
    definition.identifier = std::move(identifier);
    definition.package_name = "veloria";
    definition.authors = "Brightmere";
    definition.description = "Veloria desktop client";

    // With no entries here, the host opens no window from this list.
    definition.startup_windows = {};
    definition.global_page_api = true;
    definition.content_security_policy = std::nullopt;
    definition.freeze_prototype = false;
    definition.response_headers = std::nullopt;
    definition.isolation = false;
    definition.fixed_runtime_dir = std::nullopt;

    definition.frontend_dir = "../dist";
    definition.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/icon.ico"};

    definition.default_window_icon = std::move(icon);
#ifdef VELORIA_DEVELOPER_BUILD
    if (*developer_page) definition.developer_start_page = (*developer_page)->href();
#endif
    return definition;
}

}  // namespace veloria::definition
