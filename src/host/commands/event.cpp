// plugin:event|* — page listeners and emits (docs/bridge.md, Events).
#include "host/commands/arguments.hpp"
#include "host/commands/groups.hpp"
#include "host/core/application_core.hpp"

namespace veloria::host {
namespace {

// Adds the event system's naming rule to the plain string check, so a name such as "my event" is
// refused for its space.
Result<std::string> event_name(const nlohmann::json& object) {
    auto event = args::string_field(object, "event");
    if (!event) return event.error();
    if (!EventSystem::is_valid_event_name(*event)) {
        return make_error("invalid event name: only letters, digits, '-', '/', ':' and '_' are allowed");
    }
    return event;
}

// Only a missing target is reported here; judging its value is left to `EventTarget::from_json`,
// whose error passes through.
Result<EventTarget> target_field(const nlohmann::json& object) {
    auto it = object.find("target");
    if (it == object.end()) return make_error("missing argument `target`");
    return EventTarget::from_json(*it);
}

// Moved out of the call's arguments: a payload may be large, and copying it
// would only walk it once more.
nlohmann::json take_payload(Invocation& call) {
    // Raw bytes or arguments that are not an object give a null payload, and so does an object
    // without the field. The move leaves the field in the call emptied, so this should be called
    // once, after the other arguments have been read.
    auto* object = std::get_if<nlohmann::json>(&call.args);
    if (object == nullptr || !object->is_object()) return nullptr;
    auto it = object->find("payload");
    return it == object->end() ? nlohmann::json(nullptr) : std::move(*it);
}

// The host's own events; a page that could send them would fake a close
// request or a file drop.
Result<void> check_page_may_emit(std::string_view event) {
    // Matches by prefix, so any name that begins this way is refused, whether or not the host uses
    // it.
    if (event.starts_with(kHostEventPrefix)) {
        return make_error("event names starting with `" + std::string(kHostEventPrefix) +
                          "` are reserved for the host");
    }
    return {};
}

// Checks the arguments in order and replies with the first failure; the listener is registered
// only after all of them pass. The reply carries the id that `unlisten` needs.
void listen(ApplicationCore& core, Invocation call, CommandReply reply) {
    auto object = args::object(call);
    if (!object) return reply(object.error());
    auto event = event_name(**object);
    if (!event) return reply(event.error());
    auto target = target_field(**object);
    if (!target) return reply(target.error());
    auto handler = args::id_field(**object, "handler");
    if (!handler) return reply(handler.error());
    if (auto refused = core.check_listener_document(call); !refused) return reply(refused.error());
    bool holds_close = false;
    // Optional: leaving it out means false, but a value of another type, even null, is an error
    // and not taken as false.
    if (auto it = (*object)->find("holdsClose"); it != (*object)->end()) {
        if (!it->is_boolean()) return reply(make_error("argument `holdsClose` must be a boolean"));
        holds_close = it->get<bool>();
    }
    // Only the window's own close handling may hold its close.
    if (holds_close && (*event != kCloseRequestedEvent || target->kind != EventTarget::Kind::Window ||
                        target->label != call.window_label)) {
        // All three conditions must hold. A page in window "main" may set the flag on a
        // close-requested listener whose target is the window "main", but not on one aimed at
        // "settings", nor for another event.
        return reply(make_error("`holdsClose` is for a `" + std::string(kCloseRequestedEvent) +
                                "` listener aimed at the caller's own window"));
    }
    // `event` and `target` are moved into the listener, so the checks that read them have to come
    // before this.
    auto id = core.events().listen(Listener{std::move(*event), 0, std::move(*target), *handler,
                                            call.webview_label, call.caller_origin, holds_close});
    if (!id) return reply(id.error());
    reply(CommandOutput{nlohmann::json(*id)});
}

void unlisten(ApplicationCore& core, Invocation call, CommandReply reply) {
    auto object = args::object(call);
    if (!object) return reply(object.error());
    auto event = event_name(**object);
    if (!event) return reply(event.error());
    // This is the id that `listen` replied with. The field is called `eventId` here, while
    // `plugin:app|remove_listener` reads it as `id`.
    auto id = args::id_field(**object, "eventId");
    if (!id) return reply(id.error());
    // Removing a listener that is already gone is not an error: pages may
    // unlisten twice. Another document's listener is not the caller's to remove.
    if (call.caller_role != FrameRole::Frame) {
        // The label and origin go along so that the listener can be matched to the document that
        // registered it.
        core.events().unlisten(*event, *id, call.webview_label, call.caller_origin);
    }
    reply(CommandOutput{nlohmann::json(nullptr)});
}

// Sends an event without a target. The null reply means the event was handed to the core; it does
// not say whether a listener received it.
void emit(ApplicationCore& core, Invocation call, CommandReply reply) {
    auto object = args::object(call);
    if (!object) return reply(object.error());
    auto event = event_name(**object);
    if (!event) return reply(event.error());
    if (auto reserved = check_page_may_emit(*event); !reserved) return reply(reserved.error());
    // The null pointer stands for no target. `event` is a copy of its own, so emptying the payload
    // out of the arguments does not touch it.
    core.emit(*event, nullptr, take_payload(call));
    reply(CommandOutput{nlohmann::json(nullptr)});
}

// Differs from `emit` in requiring a target. The reserved-name check applies here as well; without
// it a page could send host events by aiming them.
void emit_to(ApplicationCore& core, Invocation call, CommandReply reply) {
    auto object = args::object(call);
    if (!object) return reply(object.error());
    auto event = event_name(**object);
    if (!event) return reply(event.error());
    if (auto reserved = check_page_may_emit(*event); !reserved) return reply(reserved.error());
    auto target = target_field(**object);
    if (!target) return reply(target.error());
    // The pointer refers to a local of this function and is valid only until it returns.
    core.emit(*event, &*target, take_payload(call));
    reply(CommandOutput{nlohmann::json(nullptr)});
}

}  // namespace

// Page calls reach these through names such as `plugin:event|emit_to`.
CommandGroup make_event_group() {
    CommandGroup group{"event", {}};
    group.commands.emplace("listen", Command{.run = listen});
    group.commands.emplace("unlisten", Command{.run = unlisten});
    group.commands.emplace("emit", Command{.run = emit});
    group.commands.emplace("emit_to", Command{.run = emit_to});
    return group;
}

}  // namespace veloria::host
