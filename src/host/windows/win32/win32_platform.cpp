/*
 * Answers questions about monitors, cursor and theme by asking Windows afresh on each call, so
 * nothing is cached here. The monitor list is filled by a callback that receives the result vector
 * through its LPARAM.
 */
#include "host/windows/win32/win32_platform.hpp"

#include "host/windows/win32/dpi.hpp"
#include "host/windows/win32/window_theme.hpp"
#include "host/windows/win32/wide_text.hpp"
#include "host/windows/win32/window_placement.hpp"

namespace veloria::host::win32 {
namespace {

BOOL CALLBACK collect_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    reinterpret_cast<std::vector<MonitorInfo>*>(data)->push_back(monitor_info(monitor));
    // TRUE keeps the enumeration going; FALSE would end it at this monitor.
    return TRUE;
}

}  // namespace

ScreenRect screen_rect(const RECT& r) {
    // Edges become origin and size: left 1920 and right 3840 give x 1920, width 1920.
    return {{static_cast<int>(r.left), static_cast<int>(r.top)},
            {static_cast<int>(r.right - r.left), static_cast<int>(r.bottom - r.top)}};
}

MonitorInfo monitor_info(HMONITOR monitor) {
    MonitorInfo out;
    MONITORINFOEXW info{};
    info.cbSize = sizeof info;
    // A monitor that cannot be read yields a default-constructed entry.
    if (!::GetMonitorInfoW(monitor, &info)) return out;
    out.name = narrow(info.szDevice);
    out.area = screen_rect(info.rcMonitor);
    out.work_area = screen_rect(info.rcWork);
    // 144 DPI against the usual 96 gives 1.5.
    out.scale_factor = static_cast<double>(dpi_for_monitor(monitor)) / kDefaultDpi;
    return out;
}

std::vector<MonitorInfo> Win32Platform::monitors() const {
    std::vector<MonitorInfo> out;
    ::EnumDisplayMonitors(nullptr, nullptr, collect_monitor, reinterpret_cast<LPARAM>(&out));
    return out;
}

PhysicalPosition Win32Platform::cursor_position() const {
    POINT point{};
    if (!::GetCursorPos(&point)) return {};
    return {static_cast<int>(point.x), static_cast<int>(point.y)};
}

Theme Win32Platform::theme() const {
    return window_theme_is_dark() ? Theme::Dark : Theme::Light;
}

}  // namespace veloria::host::win32
