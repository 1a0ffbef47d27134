// plugin:channel|fetch — hands the page a piece of channel data by id.
#include "host/commands/arguments.hpp"
#include "host/commands/groups.hpp"
#include "host/core/application_core.hpp"

namespace veloria::host {
namespace {

void fetch(ApplicationCore& core, Invocation call, CommandReply reply) {
    auto object = args::object(call);
    if (!object) return reply(object.error());
    auto id = args::string_field(**object, "id");
    if (!id) return reply(id.error());
    // The permission check lets every caller through to here; the id and the
    // owner are what keep one page's data from another.
    auto data = core.channel_data().take(
        *id, ChannelOwner{call.webview_label, core.page_of(call.webview_label), call.caller_origin});
    // The same text whether the id is unknown or someone else's.
    if (!data) return reply(make_error("channel data not found"));
    reply(CommandOutput{std::move(*data)});
}

}  // namespace

CommandGroup make_channel_group() {
    CommandGroup group{std::string(kChannelGroup), {}};
    group.commands.emplace("fetch", Command{.run = fetch});
    return group;
}

}  // namespace veloria::host
