// The well-known folders a page may ask for (plugin:path|resolve_directory):
// the platform's own, read by the backend, and the per-application ones the
// core derives from them.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace veloria::host {

// Folders the platform reports (Backend::platform_folder).
enum class PlatformFolder {
    Home,
    Desktop,
    Documents,
    Downloads,
    Pictures,
    Music,
    Videos,
    Public,
    Templates,
    Fonts,
    Config,
    Data,
    LocalData,
    Cache,
    Temp,
    Runtime,
    Executable,  // the folder holding the running executable
    Log,
};

// The name a page uses for `folder`.
std::string_view platform_folder_name(PlatformFolder folder);

// What a page names in resolve_directory: a platform folder, or one below it
// for this application.
struct FolderRecipe {
    std::string_view name;
    PlatformFolder base;
    // Below the base: the application's identifier, then this (may be empty).
    bool per_application = false;
    std::string_view below;
};

// Every folder name a page may ask for, in a fixed order.
std::span<const FolderRecipe> folder_recipes();
const FolderRecipe* find_folder(std::string_view name);

}  // namespace veloria::host
