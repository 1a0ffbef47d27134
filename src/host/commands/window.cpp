// plugin:window|* — the window group. Its commands are asynchronous: the
// arguments are checked on a pool worker, the window is touched on the
// event-loop thread, found again by label there because it may be gone.
#include "host/application_core.hpp"
#include "host/commands/arguments.hpp"
#include "host/commands/groups.hpp"

namespace veloria::host {
namespace {

struct WindowArgs {
    std::string label;
    bool value = false;
};

Result<WindowArgs> window_args(const Invocation& call, bool needs_value) {
    auto object = args::object(call);
    if (!object) return object.error();
    auto label = args::string_field(**object, "label");
    if (!label) return label.error();
    WindowArgs out{std::move(*label)};
    if (needs_value) {
        auto value = args::bool_field(**object, "value");
        if (!value) return value.error();
        out.value = *value;
    }
    return out;
}

using WindowAction =
    std::function<Result<CommandOutput>(ApplicationCore&, Window&, const WindowArgs&)>;

Command window_command(bool needs_value, WindowAction action) {
    return {.run_async = [needs_value, action = std::move(action)](
                             const AsyncContext& context, Invocation call, CommandReply reply) {
        auto parsed = window_args(call, needs_value);
        context.on_loop([parsed = std::move(parsed), action, reply = std::move(reply)](
                            ApplicationCore& core) {
            if (!parsed) return reply(parsed.error());
            Window* window = core.find_window(parsed->label);
            if (window == nullptr) {
                return reply(make_error("window `" + parsed->label + "` not found"));
            }
            reply(action(core, *window, *parsed));
        });
    }};
}

Result<CommandOutput> done(Result<void> result) {
    if (!result) return result.error();
    return CommandOutput{nlohmann::json(nullptr)};
}

}  // namespace

CommandGroup make_window_group() {
    CommandGroup group{"window", {}};
    group.commands.emplace("is_fullscreen", window_command(false, [](auto&, Window& w, const auto&) {
        return Result<CommandOutput>(CommandOutput{nlohmann::json(w.is_fullscreen())});
    }));
    group.commands.emplace("set_fullscreen", window_command(true, [](auto&, Window& w, const auto& a) {
        return done(w.set_fullscreen(a.value));
    }));
    group.commands.emplace("set_decorations", window_command(true, [](auto&, Window& w, const auto& a) {
        return done(w.set_decorations(a.value));
    }));
    group.commands.emplace("center", window_command(false, [](auto&, Window& w, const auto&) {
        return done(w.center());
    }));
    group.commands.emplace("close", window_command(false, [](ApplicationCore& core, Window& w,
                                                             const WindowArgs& a) {
        // The same road as the user's close: a page listener may cancel it.
        if (core.close_rule(a.label)) w.destroy();
        return Result<CommandOutput>(CommandOutput{nlohmann::json(nullptr)});
    }));
    return group;
}

}  // namespace veloria::host
