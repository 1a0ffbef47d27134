// plugin:event|* — page listeners and emits (docs/bridge.md, Events).
#include "host/application_core.hpp"
#include "host/commands/arguments.hpp"
#include "host/commands/groups.hpp"

namespace veloria::host {
namespace {

Result<std::string> event_name(const nlohmann::json& object) {
    auto event = args::string_field(object, "event");
    if (!event) return event.error();
    if (!EventSystem::is_valid_event_name(*event)) {
        return make_error("invalid event name: only letters, digits, '-', '/', ':' and '_' are allowed");
    }
    return event;
}

Result<EventTarget> target_field(const nlohmann::json& object) {
    auto it = object.find("target");
    if (it == object.end()) return make_error("missing argument `target`");
    return EventTarget::from_json(*it);
}

nlohmann::json payload_field(const nlohmann::json& object) {
    auto it = object.find("payload");
    return it == object.end() ? nlohmann::json(nullptr) : *it;
}

void listen(ApplicationCore& core, Invocation call, CommandReply reply) {
    auto object = args::object(call);
    if (!object) return reply(object.error());
    auto event = event_name(**object);
    if (!event) return reply(event.error());
    auto target = target_field(**object);
    if (!target) return reply(target.error());
    auto handler = args::id_field(**object, "handler");
    if (!handler) return reply(handler.error());
    const auto id = core.events().listen(std::move(*event), std::move(*target), *handler,
                                         call.webview_label);
    reply(CommandOutput{nlohmann::json(id)});
}

void unlisten(ApplicationCore& core, Invocation call, CommandReply reply) {
    auto object = args::object(call);
    if (!object) return reply(object.error());
    auto event = event_name(**object);
    if (!event) return reply(event.error());
    auto id = args::id_field(**object, "eventId");
    if (!id) return reply(id.error());
    // Removing a listener that is already gone is not an error: pages may
    // unlisten twice.
    core.events().unlisten(*event, *id, call.webview_label);
    reply(CommandOutput{nlohmann::json(nullptr)});
}

void emit(ApplicationCore& core, Invocation call, CommandReply reply) {
    auto object = args::object(call);
    if (!object) return reply(object.error());
    auto event = event_name(**object);
    if (!event) return reply(event.error());
    core.emit(*event, nullptr, payload_field(**object));
    reply(CommandOutput{nlohmann::json(nullptr)});
}

void emit_to(ApplicationCore& core, Invocation call, CommandReply reply) {
    auto object = args::object(call);
    if (!object) return reply(object.error());
    auto event = event_name(**object);
    if (!event) return reply(event.error());
    auto target = target_field(**object);
    if (!target) return reply(target.error());
    core.emit(*event, &*target, payload_field(**object));
    reply(CommandOutput{nlohmann::json(nullptr)});
}

}  // namespace

CommandGroup make_event_group() {
    CommandGroup group{"event", {}};
    group.commands.emplace("listen", Command{.run = listen});
    group.commands.emplace("unlisten", Command{.run = unlisten});
    group.commands.emplace("emit", Command{.run = emit});
    group.commands.emplace("emit_to", Command{.run = emit_to});
    return group;
}

}  // namespace veloria::host
