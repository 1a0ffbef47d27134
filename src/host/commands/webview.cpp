// plugin:webview|* — the web views. Each window holds one web view under the
// window's own label, until its page closes it. Asynchronous like the window group: the web view is
// found again on the event-loop thread because it may be gone.
#include "host/commands/arguments.hpp"
#include "host/commands/groups.hpp"
#include "host/core/application_core.hpp"
#include "host/rules/geometry_json.hpp"

namespace veloria::host {
namespace {

// Makes a command that parses the label where it is started, then reads the bounds on the
// event-loop thread and lets part pick the piece to answer with. part is copied into each loop
// task, because the command is kept and may run many times.
Command bounds_query(std::function<nlohmann::json(const ScreenRect&)> part) {
    return {.run_async = [part = std::move(part)](const AsyncContext& context, Invocation call,
                                                  CommandReply reply) {
        // Called on the spot so that either failure leaves through one Result. An error is carried
        // to the loop instead of being answered here, so every reply of this command is sent from
        // the event-loop thread.
        auto label = [&]() -> Result<std::string> {
            auto object = args::object(call);
            if (!object) return object.error();
            return args::string_field(**object, "label");
        }();
        context.on_loop([label = std::move(label), part, reply = std::move(reply)](
                            ApplicationCore& core) {
            if (!label) return reply(label.error());
            Window* window = core.find_window(*label);
            // A window that is gone and one without a web view both end as nullopt, so the page
            // gets the same not-found error for the two.
            auto bounds = window != nullptr ? window->webview_bounds() : std::nullopt;
            if (!bounds) return reply(make_error("webview `" + *label + "` not found"));
            reply(CommandOutput{part(*bounds)});
        });
    }};
}

}  // namespace

CommandGroup make_webview_group() {
    CommandGroup group{"webview", {}};
    auto& c = group.commands;
    c.emplace("get_all_webviews", Command{.run = [](ApplicationCore& core, Invocation,
                                                    CommandReply reply) {
        auto list = nlohmann::json::array();
        // Both fields carry the same string because a web view goes by its window's label.
        // window_labels leaves out windows that are still being created.
        for (const std::string& label : core.window_labels()) {
            list.push_back({{"label", label}, {"windowLabel", label}});
        }
        reply(CommandOutput{std::move(list)});
    }});
    c.emplace("webview_position",
              bounds_query([](const ScreenRect& r) { return nlohmann::json(r.position); }));
    c.emplace("webview_size",
              bounds_query([](const ScreenRect& r) { return nlohmann::json(r.size); }));
#ifndef VELORIA_DEVELOPER_BUILD
    // Developer tools are off: answering success would claim a toggle that never happened.
    c.emplace("internal_toggle_devtools", Command{.run = [](ApplicationCore&, Invocation,
                                                            CommandReply reply) {
        reply(make_error("developer tools are turned off in this program"));
    }});
#else
    c.emplace("internal_toggle_devtools", Command{.run = [](ApplicationCore& core, Invocation call,
                                                            CommandReply reply) {
        auto object = args::object(call);
        if (!object) return reply(object.error());
        auto label = args::string_field(**object, "label");
        if (!label) return reply(label.error());
        Window* window = core.find_window(*label);
        if (window == nullptr) return reply(make_error("webview `" + *label + "` not found"));
        // The null answer says only that the toggle succeeded, not whether the tools are now open.
        auto toggled = window->toggle_devtools();
        if (!toggled) return reply(toggled.error());
        reply(CommandOutput{nlohmann::json(nullptr)});
    }});
#endif
    return group;
}

}  // namespace veloria::host
