/*
 * Keeps command groups in a vector, searched linearly by exact name; add uses the same lookup to
 * refuse a duplicate before storing anything.
 */
#include "host/bridge/command_registry.hpp"

namespace veloria::host {

Result<void> CommandRegistry::add(CommandGroup group) {
    if (this->group(group.name) != nullptr) {
        return make_error("command group `" + group.name + "` registered twice");
    }
    groups_.push_back(std::move(group));
    return {};
}

const CommandGroup* CommandRegistry::group(std::string_view name) const {
    for (const auto& g : groups_) {
        // Points into the vector, so a later successful add may leave it dangling.
        if (g.name == name) return &g;
    }
    return nullptr;
}

std::vector<std::string> CommandRegistry::group_names() const {
    std::vector<std::string> names;
    for (const auto& g : groups_) names.push_back(g.name);
    return names;
}

}  // namespace veloria::host
