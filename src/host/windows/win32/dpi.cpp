/*
 * Answers DPI questions through newer Windows functions found at run time, with older calls as the
 * fallback. A window query falls back to its nearest monitor, a monitor query to the screen's
 * device context, and that to kDefaultDpi. The lookups sit in function statics, so they run once
 * per process.
 */
#include "host/windows/win32/dpi.hpp"

#include "host/windows/win32/system_library.hpp"
#include "host/windows/win32/window_placement.hpp"

namespace veloria::host::win32 {
namespace {

using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
constexpr int kEffectiveDpi = 0;

unsigned system_dpi() {
    WindowDc screen(nullptr);
    if (!screen) return kDefaultDpi;
    int dpi = ::GetDeviceCaps(screen.get(), LOGPIXELSX);
    return dpi > 0 ? static_cast<unsigned>(dpi) : kDefaultDpi;
}

}  // namespace

unsigned dpi_for_monitor(HMONITOR monitor) {
    // Static like the pointer below, which is kept for later calls and needs the library to stay
    // loaded.
    static const SystemLibrary shcore(L"shcore.dll");
    static const auto get = shcore.find<GetDpiForMonitorFn>("GetDpiForMonitor");
    UINT x = 0;
    UINT y = 0;
    if (get != nullptr && monitor != nullptr && SUCCEEDED(get(monitor, kEffectiveDpi, &x, &y)) &&
        x > 0)
        return x;
    return system_dpi();
}

unsigned dpi_for_window(HWND window) {
    static const auto get = loaded_export<GetDpiForWindowFn>(L"user32.dll", "GetDpiForWindow");
    if (get != nullptr) {
        if (UINT dpi = get(window); dpi > 0) return dpi;
    }
    return dpi_for_monitor(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
}

RECT outer_rect_for_client(const RECT& client, DWORD style, DWORD ex_style, unsigned dpi) {
    static const auto adjust =
        loaded_export<AdjustWindowRectExForDpiFn>(L"user32.dll", "AdjustWindowRectExForDpi");
    // The frame grows outwards, so a client area at 0,0 can yield a negative left and top.
    RECT rect = client;
    if (adjust != nullptr) {
        adjust(&rect, style, FALSE, ex_style, dpi);
    } else {
        ::AdjustWindowRectEx(&rect, style, FALSE, ex_style);
    }
    return rect;
}

}  // namespace veloria::host::win32
