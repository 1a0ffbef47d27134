/*
 * Sets up DPI awareness and dark mode for the whole process, probing for each Windows function at
 * run time because systems differ in what they offer. The two steps are independent: failure of
 * one leaves the other to run, and the returned settings record what took effect. The functions
 * without public names are reached by ordinal, only after a version check.
 */
#include "host/windows/win32/process_settings.hpp"

#include <windows.h>

#include "host/windows/win32/system_library.hpp"

namespace veloria::host::win32 {
namespace {

using SetProcessDpiAwarenessContextFn = BOOL(WINAPI*)(HANDLE);
using SetProcessDpiAwarenessFn = HRESULT(WINAPI*)(int);
using SetProcessDpiAwareFn = BOOL(WINAPI*)();
using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
using SetPreferredAppModeFn = int(WINAPI*)(int);
using FlushMenuThemesFn = void(WINAPI*)();

// DPI_AWARENESS_CONTEXT values are small negative pseudo-handles.
const HANDLE kPerMonitorAwareV2 = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4));
const HANDLE kPerMonitorAware = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-3));
constexpr int kProcessPerMonitorDpiAware = 2;
constexpr WORD kSetPreferredAppModeOrdinal = 135;
constexpr WORD kRefreshImmersiveColorPolicyOrdinal = 104;
constexpr int kAllowDark = 1;

// Tries the newest interface first. The first function that exists decides the outcome: if it
// refuses, the older ones are not tried. None means that no call here succeeded, not which mode
// the process runs in.
ProcessWindowSettings::DpiAwareness declare_dpi_awareness() {
    using Awareness = ProcessWindowSettings::DpiAwareness;
    SystemLibrary user32(L"user32.dll");
    if (auto set_context =
            user32.find<SetProcessDpiAwarenessContextFn>("SetProcessDpiAwarenessContext")) {
        if (set_context(kPerMonitorAwareV2)) return Awareness::PerMonitorV2;
        // Systems can have this function without knowing the V2 context, so the plain per-monitor
        // one is tried next.
        if (set_context(kPerMonitorAware)) return Awareness::PerMonitor;
        return Awareness::None;
    }
    SystemLibrary shcore(L"shcore.dll");
    if (auto set_awareness = shcore.find<SetProcessDpiAwarenessFn>("SetProcessDpiAwareness")) {
        return SUCCEEDED(set_awareness(kProcessPerMonitorDpiAware)) ? Awareness::PerMonitor
                                                                    : Awareness::None;
    }
    if (auto set_aware = user32.find<SetProcessDpiAwareFn>("SetProcessDPIAware")) {
        return set_aware() ? Awareness::System : Awareness::None;
    }
    return Awareness::None;
}

bool allow_dark_mode() {
    // GetVersionEx lies to programs without a supported-OS manifest; ntdll does not.
    auto get_version = loaded_export<RtlGetVersionFn>(L"ntdll.dll", "RtlGetVersion");
    if (get_version == nullptr) return false;
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    // The result is an NTSTATUS, where zero means success.
    if (get_version(&info) != 0) return false;
    // This must come before the ordinal lookups: an ordinal carries no name to check, so on
    // another build the same number could reach a different function.
    if (!supports_dark_app_windows(info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber))
        return false;
    SystemLibrary uxtheme(L"uxtheme.dll");
    auto set_mode = uxtheme.find_ordinal<SetPreferredAppModeFn>(kSetPreferredAppModeOrdinal);
    auto refresh = uxtheme.find_ordinal<FlushMenuThemesFn>(kRefreshImmersiveColorPolicyOrdinal);
    // Both are required before either is called, so the mode is never set without the refresh that
    // follows it.
    if (set_mode == nullptr || refresh == nullptr) return false;
    set_mode(kAllowDark);
    refresh();
    // The library stays loaded: the policy lives in its state.
    ::LoadLibraryExW(L"uxtheme.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return true;
}

}  // namespace

bool supports_dark_app_windows(unsigned long major, unsigned long minor, unsigned long build) {
    // Build 17763 passes and 17134 does not. Windows 11 also reports 10.0, with higher builds, so
    // it passes too.
    return major == 10 && minor == 0 && build >= 17763;
}

ProcessWindowSettings apply_process_window_settings() {
    ProcessWindowSettings settings;
    settings.dpi_awareness = declare_dpi_awareness();
    settings.dark_mode_allowed = allow_dark_mode();
    return settings;
}

}  // namespace veloria::host::win32
