// Test-only child program for process_exit_test: each mode ends the process
// one way, so the parent can read the full exit status and standard error.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "quiet_sink.hpp"
#include "host/platform/fatal.hpp"
#include "host/platform/platform_thread.hpp"
#include "host/windows/win32/stack_overflow_guard.hpp"
#include "host/windows/win32/win32_backend.hpp"
#include "host/windows/win32/win32_window.hpp"

namespace {

using namespace veloria::host;

// Recurses until the stack runs out; the volatile buffer keeps frames real.
int overflow(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    return overflow(depth + 1) + frame[0];
}

class ClosingSink : public QuietHostSink {
public:
    explicit ClosingSink(Backend& backend) : backend_(backend) {}
    void window_destroyed(std::string_view) override { backend_.quit(0); }

private:
    Backend& backend_;
};

// Opens a window on the loop and ends the loop as `how` says.
int run_loop(const std::string& how) {
    win32::Win32Backend backend;
    if (!backend.create_event_loop().ok()) return 90;
    ClosingSink sink(backend);
    std::unique_ptr<Window> window;
    WindowPlan plan;
    plan.label = "main";
    plan.fullscreen = true;
    plan.decorations = false;
    return backend.run([&] {
        auto made = backend.create_window(plan, sink);
        if (!made) {
            backend.quit(91);
            return;
        }
        window = std::move(made.value());
        HWND hwnd = static_cast<win32::Win32Window*>(window.get())->handle();
        if (how == "close") PostMessageW(hwnd, WM_CLOSE, 0, 0);
        if (how == "quit-message") PostQuitMessage(5);
        if (how == "exit-code") backend.post([&] { backend.quit(3); });
    });
}

}  // namespace

int main(int argc, char** argv) {
    win32::arm_stack_overflow_guard();
    set_current_thread_name("main");
    const std::string mode = argc > 1 ? argv[1] : "";
    int status = 99;
    if (mode == "fatal") {
        fatal("probe failure: something broke");
    } else if (mode == "overflow-main") {
        status = overflow(0);
    } else if (mode == "overflow-thread") {
        (void)run_on_thread_with_stack(1024 * 1024, "overflow-probe", [&] { status = overflow(0); });
    } else if (mode.rfind("loop-", 0) == 0) {
        status = run_loop(mode.substr(5));
    }
    std::fflush(stdout);
    ExitProcess(static_cast<UINT>(status));
}
