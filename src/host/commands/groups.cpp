/*
 * Picks the builder for a group name by exact, case-sensitive comparison and builds a fresh group
 * on each call; a name not listed here gives nothing.
 */
#include "host/commands/groups.hpp"

namespace veloria::host {

std::optional<CommandGroup> make_standard_group(std::string_view name) {
    if (name == "path") return make_path_group();
    if (name == "event") return make_event_group();
    if (name == "window") return make_window_group();
    if (name == "app") return make_app_group();
    if (name == "resources") return make_resources_group();
    if (name == "image") return make_image_group();
    return std::nullopt;
}

}  // namespace veloria::host
