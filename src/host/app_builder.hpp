// Putting an application together:
//
//   auto builder = AppBuilder::make_default(backend);   // draws the per-run key
//   builder.set_setup_hook(hook);
//   auto app = builder.build(std::move(definition));     // event loop, command groups
//   int status = (*app)->run(handler);
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "host/application.hpp"
#include "host/backend.hpp"
#include "support/result.hpp"

namespace veloria::host {

class ApplicationCore;

// What build() does to a new core: its own assembly steps, then the command
// groups in their fixed order. For fixtures that hold the core themselves.
Result<void> assemble_core(ApplicationCore& core);

class AppBuilder {
public:
    // The host's default application on `backend`: draws the per-run key from
    // the backend's random source. Does not fail: a random source that fails
    // is fatal.
    static AppBuilder make_default(Backend& backend);

    AppBuilder& set_setup_hook(SetupHook hook);

    // Assembles the application: keeps the definition, prepares a fixed
    // runtime when the definition names one, creates the event loop and
    // registers the command groups. Call on the thread that will run the loop.
    Result<std::unique_ptr<Application>> build(definition::AppDefinition definition);

private:
    AppBuilder(Backend& backend, std::string key);
    Backend* backend_;
    std::string key_;
    SetupHook setup_hook_;
};

// The debug rendering of a host error: its message and where it was raised.
std::string debug_string(const Error& error);

}  // namespace veloria::host
