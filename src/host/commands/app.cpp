// plugin:app|* — the application's identity and app-level listeners.
#include "host/commands/arguments.hpp"
#include "host/commands/groups.hpp"
#include "host/core/application_core.hpp"

#ifndef VELORIA_SHELL_VERSION
#error "the build passes the shell layer's version as VELORIA_SHELL_VERSION"
#endif

namespace veloria::host {
namespace {

// The package the executable is delivered with (set by the build).
constexpr std::string_view kBundleType = VELORIA_BUNDLE_TYPE;

// Wraps a function of the application definition as a command that replies at once. The function
// runs on every call, and the call's arguments are ignored unchecked.
Command answer(std::function<nlohmann::json(const definition::AppDefinition&)> value) {
    return {.run = [value = std::move(value)](ApplicationCore& core, Invocation, CommandReply reply) {
        reply(CommandOutput{value(core.definition())});
    }};
}

// Each step replies with its own error and stops, so a refused call leaves no listener behind.
// Unlike `plugin:event|listen`, it reads no target from the page and uses a default `EventTarget`.
void register_listener(ApplicationCore& core, Invocation call, CommandReply reply) {
    auto object = args::object(call);
    if (!object) return reply(object.error());
    auto event = args::string_field(**object, "event");
    if (!event) return reply(event.error());
    if (!EventSystem::is_valid_event_name(*event)) return reply(make_error("invalid event name"));
    auto handler = args::id_field(**object, "handler");
    if (!handler) return reply(handler.error());
    // Asked after the arguments are known to be well formed and before anything is registered.
    if (auto refused = core.check_listener_document(call); !refused) return reply(refused.error());
    // The calling webview's label and origin are stored with the listener; `remove_listener`
    // passes the same pair when it asks for the removal. `event` is moved from here and must not
    // be read afterwards.
    auto id = core.events().listen(Listener{std::move(*event), 0, EventTarget{}, *handler,
                                            call.webview_label, call.caller_origin});
    if (!id) return reply(id.error());
    // The page has to keep this id, since `remove_listener` needs it along with the event name.
    reply(CommandOutput{nlohmann::json(*id)});
}

void remove_listener(ApplicationCore& core, Invocation call, CommandReply reply) {
    auto object = args::object(call);
    if (!object) return reply(object.error());
    auto event = args::string_field(**object, "event");
    if (!event) return reply(event.error());
    auto id = args::id_field(**object, "id");
    if (!id) return reply(id.error());
    // A caller with the `Frame` role removes nothing, yet gets the same null reply as everyone
    // else. The result of a removal is not reported either, so a page cannot tell from the reply
    // whether the listener existed.
    if (call.caller_role != FrameRole::Frame) {
        core.events().unlisten(*event, *id, call.webview_label, call.caller_origin);
    }
    reply(CommandOutput{nlohmann::json(nullptr)});
}

}  // namespace

std::string_view shell_version() { return VELORIA_SHELL_VERSION; }

// The keys are the part after the bar in a call, as in `plugin:app|version`. The first commands
// answer fixed facts through `answer`; the last two take arguments and change the event system.
CommandGroup make_app_group() {
    CommandGroup group{"app", {}};
    group.commands.emplace("name", answer([](const auto& d) { return d.product_name; }));
    group.commands.emplace("version", answer([](const auto& d) { return d.version; }));
    group.commands.emplace("identifier", answer([](const auto& d) { return d.identifier; }));
    group.commands.emplace("bundle_type", answer([](const auto&) { return kBundleType; }));
    group.commands.emplace("shell_version", answer([](const auto&) { return shell_version(); }));
    // This host opens any number of windows, each with a unique label.
    group.commands.emplace("supports_multiple_windows", answer([](const auto&) { return true; }));
    group.commands.emplace("register_listener", Command{.run = register_listener});
    group.commands.emplace("remove_listener", Command{.run = remove_listener});
    return group;
}

}  // namespace veloria::host
