/*
 * Runs the client from definition to exit status. The definition is built on a thread of its own
 * while the calling thread waits, then moved into the application, whose loop runs on the calling
 * thread.
 */
#include "main/startup.hpp"

#include <optional>

#include "host/app_builder.hpp"
#include "host/platform/fatal.hpp"
#include "host/platform/platform_thread.hpp"
#include "main/setup_hook.hpp"

namespace veloria::main {
namespace {

// Every event is left to the host: in particular no exit request is prevented.
void ignore_run_event(const host::RunEvent&) {}

}  // namespace

int run_client(host::Backend& backend, definition::IconSource icon_source) {
    return run_client_with(backend, [icon_source = std::move(icon_source)] {
        return definition::build_app_definition(icon_source);
    });
}

int run_client_with(host::Backend& backend, DefinitionBuilder build_definition) {
    host::set_current_thread_name("main");

    auto builder = host::AppBuilder::make_default(backend);
    builder.set_setup_hook(game_window_setup_hook);

    std::optional<definition::AppDefinition> definition;
    // The lambda borrows both locals by reference, so this call must not return before the thread
    // has finished.
    auto started = host::run_on_thread_with_stack(
        kDefinitionThreadStack, kDefinitionThreadName, [&definition, &build_definition] {
            auto built = build_definition();
            // A failed build ends the program on the builder thread, so the optional is filled
            // whenever the code after the thread is reached.
            if (!built) host::fatal(built.error().message, built.error().where);
            definition.emplace(std::move(built.value()));
        });
    if (!started) host::fatal("unable to create thread with 8MiB stack: " + started.error().message);

    auto app = builder.build(std::move(*definition));
    if (!app) host::fatal("Veloria desktop failed to start: " + host::debug_string(app.error()));
    return (*app)->run(ignore_run_event);
}

}  // namespace veloria::main
