// plugin:window|* — the window group. Its commands are asynchronous: the
// arguments are checked on a pool worker, the window is touched on the
// event-loop thread, found again by label there because it may be gone.
// Every query asks the native window at the moment it runs.
#include <algorithm>
#include <cmath>
#include <limits>

#include "host/commands/arguments.hpp"
#include "host/commands/groups.hpp"
#include "host/core/application_core.hpp"
#include "host/rules/geometry_json.hpp"

namespace veloria::host {
namespace {

// Tells window_args which arguments to read besides the label, which is needed in each case.
enum class Takes { Label, LabelAndValue, LabelAndPoint };

// value and point keep their defaults unless the matching Takes case asked for them, so an action
// must be registered with the case whose field it reads.
struct WindowArgs {
    std::string label;
    bool value = false;
    PhysicalPosition point;
};

// Reads a screen coordinate as a whole number. Missing, not a number and beyond the range of int
// are separate errors; fractions are accepted and rounded down.
Result<int> coordinate(const nlohmann::json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end()) return make_error(std::string("missing argument `") + name + "`");
    if (!it->is_number()) return make_error(std::string("argument `") + name + "` must be a number");
    // Rounds towards minus infinity, so -0.5 becomes -1 and stays left of the origin, where a cast
    // alone would make it 0. 12.9 becomes 12.
    const double value = std::floor(it->get<double>());
    // Must come before the cast: converting an infinity, a NaN or a double outside the range of
    // int is undefined behaviour. The limits apply after rounding, so 2147483647.5 passes as
    // 2147483647, while -2147483648.5 becomes -2147483649 and is refused.
    if (!std::isfinite(value) || value < std::numeric_limits<int>::min() ||
        value > std::numeric_limits<int>::max()) {
        return make_error(std::string("argument `") + name + "` is out of range");
    }
    return static_cast<int>(value);
}

Result<WindowArgs> window_args(const Invocation& call, Takes takes) {
    auto object = args::object(call);
    if (!object) return object.error();
    auto label = args::string_field(**object, "label");
    if (!label) return label.error();
    WindowArgs out{std::move(*label)};
    if (takes == Takes::LabelAndValue) {
        auto value = args::bool_field(**object, "value");
        if (!value) return value.error();
        out.value = *value;
    }
    if (takes == Takes::LabelAndPoint) {
        auto x = coordinate(**object, "x");
        if (!x) return x.error();
        auto y = coordinate(**object, "y");
        if (!y) return y.error();
        out.point = {*x, *y};
    }
    return out;
}

using WindowAction =
    std::function<Result<CommandOutput>(ApplicationCore&, Window&, const WindowArgs&)>;

// The common frame of the window commands: parse the arguments, hop to the event loop, find the
// window, run the action and send its result or error as the reply. The action therefore gets a
// live window and checked arguments, and must not keep either reference after it returns.
Command window_command(Takes takes, WindowAction action) {
    return {.run_async = [takes, action = std::move(action)](
                             const AsyncContext& context, Invocation call, CommandReply reply) {
        auto parsed = window_args(call, takes);
        // A parse error travels along and is answered on the loop, so the replies of this command
        // come from one thread. action is copied, not moved, because the command can run again.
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

// A query of the window that cannot fail.
Command window_query(std::function<nlohmann::json(ApplicationCore&, Window&)> query) {
    return window_command(Takes::Label, [query = std::move(query)](ApplicationCore& core,
                                                                  Window& w, const WindowArgs&) {
        return Result<CommandOutput>(CommandOutput{query(core, w)});
    });
}

// Takes a pointer to a member, so one function serves all the yes-or-no fields. The state is read
// anew at each call.
Command state_query(bool WindowState::*member) {
    return window_query([member](ApplicationCore&, Window& w) {
        return nlohmann::json(w.state().*member);
    });
}

// Turns a setter's empty success into a JSON null, so the page gets an answer either way.
Result<CommandOutput> done(Result<void> result) {
    if (!result) return result.error();
    return CommandOutput{nlohmann::json(nullptr)};
}

nlohmann::json optional_monitor(const std::optional<MonitorInfo>& monitor) {
    return monitor ? nlohmann::json(*monitor) : nlohmann::json(nullptr);
}

// Gives the first monitor whose area holds the point, so the order of the list decides where areas
// overlap, as with mirrored screens. A point in a gap between monitors, or an empty list, gives
// none, which optional_monitor turns into null.
std::optional<MonitorInfo> monitor_at(const std::vector<MonitorInfo>& monitors,
                                      PhysicalPosition point) {
    auto it = std::find_if(monitors.begin(), monitors.end(),
                           [&](const MonitorInfo& m) { return m.area.contains(point); });
    return it == monitors.end() ? std::nullopt : std::optional<MonitorInfo>(*it);
}

// Maximize or restore, only where a user could do the same with the frame's
// button: a fullscreen, fixed-size or unmaximizable window stays as it is.
Result<CommandOutput> toggle_maximize(Window& w) {
    // One snapshot serves the checks, the new value and the answer, so they agree with each other.
    // A maximized window leads to set_maximized(false) and the answer changed true, maximized
    // false.
    const WindowState state = w.state();
    if (w.is_fullscreen() || !state.resizable || !state.maximizable) {
        return CommandOutput{nlohmann::json{{"changed", false}, {"maximized", state.maximized}}};
    }
    if (auto set = w.set_maximized(!state.maximized); !set) return set.error();
    return CommandOutput{nlohmann::json{{"changed", true}, {"maximized", !state.maximized}}};
}

// Desktop windows have no activity or scene: say so instead of inventing one.
Command not_on_desktop(std::string text) {
    // window_command looks the label up first, so a wrong label still gets the not-found error
    // rather than this text.
    return window_command(Takes::Label, [text = std::move(text)](auto&, Window&, const auto&) {
        return Result<CommandOutput>(make_error(text));
    });
}

// {label}: the same road as the user's close, where the page's close handling
// may keep the window. {label, answer}: the page's answer to the request it
// is being asked about, "prevent" or "close" (also finishing one it
// prevented before).
void close_window(ApplicationCore& core, Invocation call, CommandReply reply) {
    auto parsed = window_args(call, Takes::Label);
    if (!parsed) return reply(parsed.error());
    // std::get relies on the window_args call above, which has already refused arguments that are
    // not a JSON object.
    const auto& object = std::get<nlohmann::json>(call.args);
    Window* window = core.find_window(parsed->label);
    if (window == nullptr) return reply(make_error("window `" + parsed->label + "` not found"));
    auto answer = object.find("answer");
    if (answer == object.end() || answer->is_null()) {
        // close_rule gives false when the page has been asked and holds the window. The reply is
        // null then too, so success means that the request was taken, not that the window is gone.
        if (core.close_rule(parsed->label)) window->destroy();
        return reply(CommandOutput{nlohmann::json(nullptr)});
    }
    if (*answer != "prevent" && *answer != "close") {
        return reply(make_error("argument `answer` must be \"prevent\" or \"close\""));
    }
    // The whole call goes along because answer_close compares its role, label and origin with the
    // window's document before it takes the answer as the page's own.
    auto answered = core.answer_close(call, parsed->label,
                                      *answer == "close" ? ApplicationCore::CloseAnswer::Close
                                                         : ApplicationCore::CloseAnswer::Prevent);
    if (!answered) return reply(answered.error());
    reply(CommandOutput{nlohmann::json(nullptr)});
}

}  // namespace

CommandGroup make_window_group() {
    CommandGroup group{"window", {}};
    auto& c = group.commands;
    c.emplace("is_fullscreen", window_query([](auto&, Window& w) {
        return nlohmann::json(w.is_fullscreen());
    }));
    c.emplace("set_fullscreen", window_command(Takes::LabelAndValue, [](auto&, Window& w, const auto& a) {
        return done(w.set_fullscreen(a.value));
    }));
    c.emplace("set_decorations", window_command(Takes::LabelAndValue, [](auto&, Window& w, const auto& a) {
        return done(w.set_decorations(a.value));
    }));
    c.emplace("center", window_command(Takes::Label, [](auto&, Window& w, const auto&) {
        return done(w.center());
    }));
    // Registered with run rather than run_async, so run_command calls it directly, with no pool
    // worker in between.
    c.emplace("close", Command{.run = close_window});

    c.emplace("is_maximized", state_query(&WindowState::maximized));
    c.emplace("is_minimized", state_query(&WindowState::minimized));
    c.emplace("is_focused", state_query(&WindowState::focused));
    c.emplace("is_decorated", state_query(&WindowState::decorated));
    c.emplace("is_resizable", state_query(&WindowState::resizable));
    c.emplace("is_enabled", state_query(&WindowState::enabled));
    c.emplace("is_maximizable", state_query(&WindowState::maximizable));
    c.emplace("is_minimizable", state_query(&WindowState::minimizable));
    c.emplace("is_closable", state_query(&WindowState::closable));
    c.emplace("is_visible", state_query(&WindowState::visible));
    c.emplace("is_always_on_top", state_query(&WindowState::always_on_top));

    // Each query takes its own geometry reading, so a page that asks for position and size in two
    // calls can see two different moments of a moving window.
    c.emplace("inner_position", window_query([](auto&, Window& w) {
        return nlohmann::json(w.geometry().inner.position);
    }));
    c.emplace("outer_position", window_query([](auto&, Window& w) {
        return nlohmann::json(w.geometry().outer.position);
    }));
    c.emplace("inner_size", window_query([](auto&, Window& w) {
        return nlohmann::json(w.geometry().inner.size);
    }));
    c.emplace("outer_size", window_query([](auto&, Window& w) {
        return nlohmann::json(w.geometry().outer.size);
    }));
    c.emplace("scale_factor", window_query([](auto&, Window& w) {
        return nlohmann::json(w.geometry().scale_factor);
    }));
    // The answer does not depend on the window, but the label must still name a live one, as
    // window_query looks it up first. The same holds for the monitor list and theme queries below.
    c.emplace("cursor_position", window_query([](ApplicationCore& core, Window&) {
        return nlohmann::json(core.backend().platform().cursor_position());
    }));

    c.emplace("current_monitor", window_query([](auto&, Window& w) {
        return optional_monitor(w.current_monitor());
    }));
    // The primary monitor is the one that holds the screen point (0, 0).
    c.emplace("primary_monitor", window_query([](ApplicationCore& core, Window&) {
        return optional_monitor(monitor_at(core.backend().platform().monitors(), {0, 0}));
    }));
    c.emplace("available_monitors", window_query([](ApplicationCore& core, Window&) {
        return nlohmann::json(core.backend().platform().monitors());
    }));
    c.emplace("monitor_from_point", window_command(Takes::LabelAndPoint, [](ApplicationCore& core,
                                                                           Window&, const auto& a) {
        return Result<CommandOutput>(CommandOutput{
            optional_monitor(monitor_at(core.backend().platform().monitors(), a.point))});
    }));

    c.emplace("title", window_query([](auto&, Window& w) { return nlohmann::json(w.title()); }));
    c.emplace("theme", window_query([](ApplicationCore& core, Window&) {
        return nlohmann::json(theme_name(core.backend().platform().theme()));
    }));
    // Needs no label, so it bypasses window_command and ignores its arguments.
    c.emplace("get_all_windows", Command{.run = [](ApplicationCore& core, Invocation,
                                                   CommandReply reply) {
        reply(CommandOutput{nlohmann::json(core.window_labels())});
    }});
    c.emplace("internal_toggle_maximize", window_command(Takes::Label, [](auto&, Window& w,
                                                                          const auto&) {
        return toggle_maximize(w);
    }));
    c.emplace("activity_name",
              not_on_desktop("a desktop window has no activity name"));
    c.emplace("scene_identifier",
              not_on_desktop("a desktop window has no scene identifier"));
    return group;
}

}  // namespace veloria::host
