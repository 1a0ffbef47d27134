/*
 * Waits on a condition without freezing the thread: messages keep being dispatched between checks,
 * so handlers can make it true.
 */
#include "host/windows/webview2/webview2_wait.hpp"

#include <windows.h>

namespace veloria::host::wv2 {

Result<void> pump_until(const std::function<bool()>& done) {
    MSG message{};
    while (!done()) {
        // Despite its BOOL type this has three outcomes: -1 failure, 0 WM_QUIT, otherwise a
        // message.
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        if (got == -1) return make_error("the message loop failed while waiting for WebView2");
        if (got == 0) {
            ::PostQuitMessage(static_cast<int>(message.wParam));
            return make_error("the event loop ended while waiting for WebView2");
        }
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return {};
}

}  // namespace veloria::host::wv2
