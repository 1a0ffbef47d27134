// The build-time record the host runs on: identity, page settings, the
// permission set, the built-in files and the default window icon.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "definition/asset_table.hpp"
#include "definition/permission_set.hpp"
#include "definition/semantic_version.hpp"
#include "support/result.hpp"

namespace veloria::definition {

struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4, RGBA, rows top to bottom
};

// A window the host would open by itself (the program lists none).
struct WindowDescription {
    std::string label;
    std::string url;
    std::string title;
};

struct ResponseHeader {
    std::string name;
    std::string value;
};

// Supplies the default window icon; a platform without one returns nothing.
using IconSource = std::function<std::optional<RgbaImage>()>;

struct AppDefinition {
    std::string product_name;
    std::string version;
    SemanticVersion semantic_version;  // always agrees with `version`
    std::string identifier;
    std::string package_name;
    std::string authors;
    std::string description;
    std::vector<WindowDescription> startup_windows;
    bool global_page_api = false;
    std::optional<std::string> content_security_policy;
    bool freeze_prototype = false;
    std::optional<std::vector<ResponseHeader>> response_headers;
    bool isolation = false;
    std::optional<std::string> fixed_runtime_dir;
    std::string frontend_dir;
    std::vector<std::string> bundle_icons;
    PermissionSet permission_set;
    AssetTable assets;
    std::optional<RgbaImage> default_window_icon;
#ifdef VELORIA_DEVELOPER_BUILD
    // Developer build: the page VELORIA_DEV_URL names, opened in place of the
    // game page; its origin is granted the game host's commands.
    std::optional<std::string> developer_start_page;
#endif

    // One instance: handed over by move.
    AppDefinition(AppDefinition&&) noexcept = default;
    AppDefinition& operator=(AppDefinition&&) noexcept = default;
    AppDefinition(const AppDefinition&) = delete;
    AppDefinition& operator=(const AppDefinition&) = delete;

private:
    friend Result<AppDefinition> build_app_definition(const IconSource&);
    AppDefinition(PermissionSet permissions, AssetTable asset_table)
        : permission_set(std::move(permissions)), assets(std::move(asset_table)) {}
};

// Builds the record. An unparsable version or an unbuildable permission set
// is an error the caller treats as fatal; a missing icon only leaves
// `default_window_icon` absent. `icon_source` may be empty.
Result<AppDefinition> build_app_definition(const IconSource& icon_source);

}  // namespace veloria::definition
