/*
 * Puts an application together from a backend, a bridge key, an optional setup step and a
 * definition. The builder collects these, build creates and assembles the core, and the finished
 * core goes to the Application. Assembly errors are returned to the caller, while a failed key
 * draw is reported through fatal.
 */
#include "host/app_builder.hpp"

#include <nlohmann/json.hpp>

#include "host/bridge/run_key.hpp"
#include "host/commands/groups.hpp"
#include "host/core/application_core.hpp"
#include "host/platform/fatal.hpp"

namespace veloria::host {

Result<void> assemble_core(ApplicationCore& core) {
    // The core is assembled before any group is added, and the first failure ends the sequence.
    if (auto assembled = core.assemble(); !assembled) return assembled.error();
    for (std::string_view name : kStandardGroupOrder) {
        // A name for which no group is made is skipped without an error.
        if (auto group = make_standard_group(name)) {
            if (auto added = core.add_group(std::move(*group)); !added) return added.error();
        }
    }
    return core.add_group(make_channel_group());
}

// Only the backend's address is kept, so the backend must still exist when build runs.
AppBuilder::AppBuilder(Backend& backend, std::string key)
    : backend_(&backend), key_(std::move(key)) {}

AppBuilder AppBuilder::make_default(Backend& backend) {
    auto key = draw_run_key(backend);
    if (!key) fatal("cannot draw the bridge key from the random source: " + key.error().message);
    return AppBuilder(backend, std::move(*key));
}

AppBuilder& AppBuilder::set_setup_hook(SetupHook hook) {
    setup_hook_ = std::move(hook);
    return *this;
}

Result<std::unique_ptr<Application>> AppBuilder::build(definition::AppDefinition definition) {
    auto core = std::make_shared<ApplicationCore>(*backend_, key_, std::move(definition));
    if (auto assembled = assemble_core(*core); !assembled) return assembled.error();
    // The hook is moved only after assembly has succeeded, so a failed build leaves it in the
    // builder.
    return std::make_unique<Application>(std::move(core), std::move(setup_hook_));
}

std::string debug_string(const Error& error) {
    // Going through a JSON string adds the quotes and escapes; the replace handler turns invalid
    // UTF-8 into U+FFFD where dump would otherwise throw.
    const nlohmann::json message = error.message;
    return "Error { message: " +
           message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
           ", location: \"" + error.location() + "\" }";
}

}  // namespace veloria::host
