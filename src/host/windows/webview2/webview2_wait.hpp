// Waiting for an asynchronous WebView2 completion on the event-loop thread.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <utility>
#include <variant>

#include "support/result.hpp"

namespace veloria::host::wv2 {

// Runs the thread's message loop (get, translate, dispatch) until `done`
// says so. A WM_QUIT ends the wait with an error and is posted again, so the
// event loop that owns the thread still sees it.
Result<void> pump_until(const std::function<bool()>& done);

// What one asynchronous completion reported; its handler fills it in, shared
// with the waiter so a late call after a failed wait still has a target.
template <class T = std::monostate>
struct Completion {
    bool done = false;
    HRESULT code = S_OK;
    T value{};

    void finish(HRESULT result, T reported = {}) {
        code = result;
        value = std::move(reported);
        done = true;
    }
};

template <class T>
Result<void> wait_for(const std::shared_ptr<Completion<T>>& completion) {
    return pump_until([&] { return completion->done; });
}

}  // namespace veloria::host::wv2
