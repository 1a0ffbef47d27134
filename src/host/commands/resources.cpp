// plugin:resources|close — frees one object a page holds by id.
#include "host/commands/arguments.hpp"
#include "host/commands/groups.hpp"
#include "host/core/application_core.hpp"
#include "host/menus/menu_model.hpp"

namespace veloria::host {
namespace {

void close(ApplicationCore& core, Invocation call, CommandReply reply) {
    auto object = args::object(call);
    if (!object) return reply(object.error());
    auto rid = args::id_field(**object, "rid");
    if (!rid) return reply(rid.error());
    // A submenu lives on inside its parent: closing it would free nothing.
    if (auto menu = core.resources().get<MenuResource>(*rid, args::caller_document(call)); menu) {
        if (auto parent = (*menu)->parent()) {
            return reply(make_error("resource " + std::to_string(*rid) + " is in use by menu " +
                                    std::to_string(parent->rid()) + ": remove it there first"));
        }
    }
    if (auto closed = core.resources().close(*rid, args::caller_document(call)); !closed) {
        return reply(closed.error());
    }
    core.menus().sync_bars();  // a menu bar may have gone with it
    reply(CommandOutput{nlohmann::json(nullptr)});
}

}  // namespace

CommandGroup make_resources_group() {
    CommandGroup group{"resources", {}};
    group.commands.emplace("close", Command{.run = close});
    return group;
}

}  // namespace veloria::host
