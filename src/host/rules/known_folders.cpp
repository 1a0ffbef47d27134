/*
 * Maps the folder names pages use to platform folders through one constant table. Lookups run both
 * ways: from a name to its recipe, and from a platform folder back to a name for error texts. No
 * path is built here; a recipe only says which base to take and what goes below it.
 */
#include "host/rules/known_folders.hpp"

#include <array>

namespace veloria::host {
namespace {

// Order matters when two plain entries share a base: platform_folder_name takes the first, so
// "executable" has to stay ahead of "resource". Entries marked `true` belong to the application
// and are passed over there.
constexpr std::array kRecipes = {
    FolderRecipe{"home", PlatformFolder::Home},
    FolderRecipe{"desktop", PlatformFolder::Desktop},
    FolderRecipe{"documents", PlatformFolder::Documents},
    FolderRecipe{"downloads", PlatformFolder::Downloads},
    FolderRecipe{"pictures", PlatformFolder::Pictures},
    FolderRecipe{"music", PlatformFolder::Music},
    FolderRecipe{"videos", PlatformFolder::Videos},
    FolderRecipe{"public", PlatformFolder::Public},
    FolderRecipe{"templates", PlatformFolder::Templates},
    FolderRecipe{"fonts", PlatformFolder::Fonts},
    FolderRecipe{"config", PlatformFolder::Config},
    FolderRecipe{"data", PlatformFolder::Data},
    FolderRecipe{"local_data", PlatformFolder::LocalData},
    FolderRecipe{"cache", PlatformFolder::Cache},
    FolderRecipe{"temp", PlatformFolder::Temp},
    FolderRecipe{"runtime", PlatformFolder::Runtime},
    FolderRecipe{"executable", PlatformFolder::Executable},
    // Resources ship beside the executable.
    FolderRecipe{"resource", PlatformFolder::Executable},
    FolderRecipe{"log", PlatformFolder::Log},
    FolderRecipe{"app_config", PlatformFolder::Config, true},
    FolderRecipe{"app_data", PlatformFolder::Data, true},
    FolderRecipe{"app_local_data", PlatformFolder::LocalData, true},
    FolderRecipe{"app_cache", PlatformFolder::Cache, true},
    // Its own subfolder: on Windows the log base is the local data folder,
    // whose application folder also holds the web view's profile.
    FolderRecipe{"app_log", PlatformFolder::Log, true, "logs"},
};

}  // namespace

std::string_view platform_folder_name(PlatformFolder folder) {
    for (const auto& recipe : kRecipes) {
        if (recipe.base == folder && !recipe.per_application) return recipe.name;
    }
    return "unknown";
}

// The span and the pointers from find_folder refer to the constant table, so they stay valid for
// the whole run.
std::span<const FolderRecipe> folder_recipes() {
    return kRecipes;
}

// Names are compared exactly, case included; an unknown name gives nullptr, which the caller has
// to check.
const FolderRecipe* find_folder(std::string_view name) {
    for (const auto& recipe : kRecipes) {
        if (recipe.name == name) return &recipe;
    }
    return nullptr;
}

// `where` is handed on so the error carries the location given by the caller, not this line. With
// a reason the text reads "the system names no desktop folder (reason)".
Error missing_folder(PlatformFolder folder, std::string_view why, SourceLocation where) {
    std::string text = "the system names no " + std::string(platform_folder_name(folder)) + " folder";
    if (!why.empty()) text += " (" + std::string(why) + ")";
    return make_error(std::move(text), where);
}

}  // namespace veloria::host
