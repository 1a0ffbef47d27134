// The client's start-up, run and shutdown: the one entry the platform mains
// call.
//
//   int main() {
//       PlatformBackend backend;
//       int status = veloria::main::run_client(backend, icon_source);
//       end the process with `status`;
//   }
#pragma once

#include <functional>

#include "definition/app_definition.hpp"
#include "host/backend.hpp"
#include "support/result.hpp"

namespace veloria::main {

// Builds the application definition (runs on the definition thread).
using DefinitionBuilder = std::function<Result<definition::AppDefinition>()>;

// The definition thread's stack reservation and name.
inline constexpr std::size_t kDefinitionThreadStack = 8 * 1024 * 1024;
inline constexpr const char* kDefinitionThreadName = "veloria-definition-builder";

// Start-up in order: names the calling (main) thread "main", makes the default
// application with the game window's setup hook, builds the definition on its
// own 8 MiB thread, assembles the application and runs its loop. Returns the
// loop's exit status; every failure on the way is fatal. Call on the main
// thread.
int run_client(host::Backend& backend, definition::IconSource icon_source);

// The same with the definition built by `build_definition` (tests use this).
int run_client_with(host::Backend& backend, DefinitionBuilder build_definition);

}  // namespace veloria::main
