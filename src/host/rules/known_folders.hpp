// The well-known folders a page may ask for (plugin:path|resolve_directory):
// the platform's own, read by the backend, and the per-application ones the
// core derives from them.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host/backend.hpp"
#include "support/result.hpp"

namespace veloria::host {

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

// The refusal when the system names no `folder`; `why` (may be empty) is the
// platform's own reason, shown in brackets.
Error missing_folder(PlatformFolder folder, std::string_view why = {},
                     SourceLocation where = SourceLocation::current());

// Every folder name a page may ask for, in a fixed order.
std::span<const FolderRecipe> folder_recipes();
const FolderRecipe* find_folder(std::string_view name);

}  // namespace veloria::host
