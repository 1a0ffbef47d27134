// Monitors, cursor and theme as Windows reports them, in physical pixels
// (the process is per-monitor DPI aware where Windows offers it).
#pragma once

#include <windows.h>

#include "host/backend.hpp"

namespace veloria::host::win32 {

MonitorInfo monitor_info(HMONITOR monitor);
ScreenRect screen_rect(const RECT& rect);

class Win32Platform final : public Platform {
public:
    std::vector<MonitorInfo> monitors() const override;
    PhysicalPosition cursor_position() const override;
    Theme theme() const override;
};

}  // namespace veloria::host::win32
