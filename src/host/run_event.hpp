// Events of the application's life that the program's run-event handler sees.
#pragma once

#include <functional>
#include <optional>

namespace veloria::host {

enum class RunEventKind {
    Ready,          // the loop is ready; the setup hook has run
    ExitRequested,  // the host is about to end the loop (last window gone, or an explicit exit)
    Exit,           // the loop has ended
};

struct RunEvent {
    RunEventKind kind = RunEventKind::Ready;
    std::optional<int> exit_code;  // ExitRequested: the code asked for, if any
};

using RunEventHandler = std::function<void(const RunEvent&)>;

}  // namespace veloria::host
