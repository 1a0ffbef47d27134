// DPI queries looked up at run time; without them the system DPI serves.
#pragma once

#include <windows.h>

namespace veloria::host::win32 {

unsigned dpi_for_monitor(HMONITOR monitor);
unsigned dpi_for_window(HWND window);

// The outer rectangle of a window whose client area is `client`, for `style`
// at `dpi`.
RECT outer_rect_for_client(const RECT& client, DWORD style, DWORD ex_style, unsigned dpi);

}  // namespace veloria::host::win32
