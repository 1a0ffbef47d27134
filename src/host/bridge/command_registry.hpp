// The command groups the bridge can reach, in the order they were registered.
#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/bridge/command.hpp"

namespace veloria::host {

// The standard groups, in the order the host registers them; a group the
// host does not implement yet is skipped, never reordered.
inline constexpr std::array<std::string_view, 8> kStandardGroupOrder = {
    "path", "event", "window", "webview", "app", "resources", "image", "menu"};

// The bridge's own group for channel data, registered after the standard ones.
inline constexpr std::string_view kChannelGroup = "channel";

struct CommandGroup {
    std::string name;
    std::map<std::string, Command, std::less<>> commands;
};

class CommandRegistry {
public:
    // Fails when a group of that name is already registered.
    Result<void> add(CommandGroup group);

    const CommandGroup* group(std::string_view name) const;
    std::vector<std::string> group_names() const;  // registration order

private:
    std::vector<CommandGroup> groups_;
};

}  // namespace veloria::host
