// Windows entry: console subsystem; the main thread runs the client's event
// loop, and the process ends with the loop's status through ExitProcess.
#include <windows.h>

#include <cstdio>

#include "host/windows/win32/default_window_icon.hpp"
#include "host/windows/win32/stack_overflow_guard.hpp"
#include "host/windows/win32/win32_backend.hpp"
#include "main/startup.hpp"
#if __has_include("host/windows/webview2/webview2_provider.hpp")
#include "host/windows/webview2/webview2_provider.hpp"
#define VELORIA_HAVE_WEBVIEW2 1
#endif

int main() {
    veloria::host::win32::arm_stack_overflow_guard();
#ifdef VELORIA_HAVE_WEBVIEW2
    veloria::host::win32::Win32Backend backend(veloria::host::win32::webview2_provider());
#else
    veloria::host::win32::Win32Backend backend;
#endif
    const int status = veloria::main::run_client(backend, veloria::host::win32::default_window_icon);
    std::fflush(stdout);
    // No other clean-up: windows and tables are not torn down one by one.
    ::ExitProcess(static_cast<UINT>(status));
}
