// What the bridge needs of the application it serves, and nothing more: the
// run's key, where calls may come from, which page a window shows now, the
// commands, and a way to run one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "definition/permission_set.hpp"
#include "host/bridge/command.hpp"
#include "host/bridge/command_registry.hpp"

namespace veloria::host {

class BridgeHost {
public:
    virtual ~BridgeHost() = default;

    virtual const std::string& key() const = 0;
    // The origins whose pages are local: the asset and bridge origins.
    virtual const std::vector<std::string>& local_origins() const = 0;
    virtual const definition::PermissionSet& permissions() const = 0;
    virtual const CommandRegistry& commands() const = 0;
    // Which top-level document the window shows now (zero once it is gone):
    // an answer for an earlier page must not reach its successor.
    virtual std::uint64_t page_of(std::string_view label) const = 0;
    // Runs an admitted call's command, on the event-loop thread or the pool
    // as the command asks; `reply` settles it exactly once.
    virtual void run_command(const Command& command, Invocation call, CommandReply reply) = 0;
};

}  // namespace veloria::host
