// The command groups this host implements.
#pragma once

#include <optional>
#include <string_view>

#include "host/backend.hpp"
#include "host/bridge/command_registry.hpp"

namespace veloria::host {

// The shell layer's own version, answered by `plugin:app|shell_version`.
std::string_view shell_version();

// The group of `name` from the standard order, or nothing when this host
// does not implement it yet.
std::optional<CommandGroup> make_standard_group(std::string_view name);

CommandGroup make_path_group();
// What plugin:path|resolve_directory answers: the folder `directory` (a name
// of folder_recipes()) with `path` below it.
Result<std::string> resolve_folder(const Backend& backend, std::string_view identifier,
                                   std::string_view directory, std::string_view path);
CommandGroup make_image_group();
CommandGroup make_app_group();
CommandGroup make_event_group();
CommandGroup make_window_group();
CommandGroup make_webview_group();
CommandGroup make_resources_group();
CommandGroup make_menu_group();
CommandGroup make_channel_group();

}  // namespace veloria::host
