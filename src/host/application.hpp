// The running application: windows, the bridge, events and the loop.
//
// Made by AppBuilder (app_builder.hpp). Everything here runs on the
// event-loop thread, the thread that built the application.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/backend.hpp"
#include "host/run_event.hpp"
#include "host/window_request.hpp"
#include "support/result.hpp"

namespace veloria::definition {
struct AppDefinition;
}

namespace veloria::host {

class ApplicationCore;
class Application;

// Called once when the loop is ready; an error makes start-up fatal.
using SetupHook = std::function<Result<void>(Application&)>;

class Application {
public:
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Enters the event loop. Before the first message: opens the definition's
    // start-up windows, calls the setup hook once (an error there is fatal),
    // then passes Ready to `handler`. Returns the exit status once the loop
    // has ended, the host's tables are released and remaining windows hidden;
    // the platform's main then ends the process with it.
    int run(RunEventHandler handler);

    // Creates a window and its web view. Refused with "failed to create
    // window" when the label breaks the label rule or is already in use.
    Result<WindowHandle> create_window(WindowRequest request);

    // Asks the loop to end: with `code`, or with status 0 when absent.
    void request_exit(std::optional<int> code = std::nullopt);

    const definition::AppDefinition& definition() const;

    // The core as the backend sees it (the same object every window gets).
    HostSink& host_sink();

    std::size_t window_count() const;
    // Whether the asynchronous command pool has been started.
    bool async_pool_started() const;

    // Made by AppBuilder::build.
    explicit Application(std::shared_ptr<ApplicationCore> core, SetupHook setup_hook = {});

private:
    std::shared_ptr<ApplicationCore> core_;
    SetupHook setup_hook_;
};

}  // namespace veloria::host
