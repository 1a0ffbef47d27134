// Waiting for an asynchronous WebView2 completion on the event-loop thread.
#pragma once

#include <functional>

#include "support/result.hpp"

namespace veloria::host::wv2 {

// Runs the thread's message loop (get, translate, dispatch) until `done`
// says so. A WM_QUIT ends the wait with an error and is posted again, so the
// event loop that owns the thread still sees it.
Result<void> pump_until(const std::function<bool()>& done);

}  // namespace veloria::host::wv2
