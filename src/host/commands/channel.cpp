// plugin:channel|fetch — hands the page a piece of channel data by id.
#include "host/application_core.hpp"
#include "host/commands/arguments.hpp"
#include "host/commands/groups.hpp"

namespace veloria::host {
namespace {

void fetch(ApplicationCore& core, Invocation call, CommandReply reply) {
    auto object = args::object(call);
    if (!object) return reply(object.error());
    auto id = args::id_field(**object, "id");
    if (!id) return reply(id.error());
    auto data = core.channel_data().take(*id);
    if (!data) return reply(make_error("channel data " + std::to_string(*id) + " not found"));
    reply(CommandOutput{std::move(*data)});
}

}  // namespace

CommandGroup make_channel_group() {
    CommandGroup group{std::string(kChannelGroup), {}};
    group.commands.emplace("fetch", Command{.run = fetch});
    return group;
}

}  // namespace veloria::host
