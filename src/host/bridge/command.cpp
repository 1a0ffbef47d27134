/*
 * Posts work to the event loop; the queued task holds the core weakly and locks it only when it
 * runs.
 */
#include "host/bridge/command.hpp"

#include "host/backend.hpp"

namespace veloria::host {

void AsyncContext::on_loop(std::function<void(ApplicationCore&)> work) const {
    backend_->post([core = core_, work = std::move(work)]() {
        if (auto alive = core.lock()) work(*alive);
    });
}

}  // namespace veloria::host
