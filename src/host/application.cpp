/*
 * Forwards an application's public calls to a shared core, which holds the state and does the
 * work. Only run() adds a step: it wraps the setup hook so that the hook receives this object,
 * captured by pointer.
 */
#include "host/application.hpp"

#include "host/core/application_core.hpp"

namespace veloria::host {

Application::Application(std::shared_ptr<ApplicationCore> core, SetupHook setup_hook)
    : core_(std::move(core)), setup_hook_(std::move(setup_hook)) {}
Application::~Application() = default;

int Application::run(RunEventHandler handler) {
    SetupStep setup;
    // Left empty when there is no hook, since calling an empty std::function throws.
    if (setup_hook_) setup = [this] { return setup_hook_(*this); };
    return core_->run(std::move(setup), std::move(handler));
}

Result<WindowHandle> Application::create_window(WindowRequest request) {
    return core_->create_window(std::move(request));
}

void Application::request_exit(std::optional<int> code) { core_->request_exit(code); }

const definition::AppDefinition& Application::definition() const { return core_->definition(); }

HostSink& Application::host_sink() { return *core_; }

std::size_t Application::window_count() const { return core_->window_count(); }

bool Application::async_pool_started() const { return core_->async_pool_started(); }

}  // namespace veloria::host
