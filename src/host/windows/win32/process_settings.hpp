// Process-wide window settings made once, before any window exists.
#pragma once

namespace veloria::host::win32 {

// What apply_process_window_settings managed to do; every step is optional
// because the running Windows (or Wine) may lack the functions.
struct ProcessWindowSettings {
    enum class DpiAwareness { None, System, PerMonitor, PerMonitorV2 };
    DpiAwareness dpi_awareness = DpiAwareness::None;
    bool dark_mode_allowed = false;
};

// True when Windows 10.0 build 17763 or later: the first build whose uxtheme
// has the dark-mode entry points reached by ordinal.
bool supports_dark_app_windows(unsigned long major, unsigned long minor, unsigned long build);

// Declares per-monitor DPI awareness (best the system offers) and allows dark
// application windows where supported. Never fails: missing pieces are skipped.
ProcessWindowSettings apply_process_window_settings();

}  // namespace veloria::host::win32
