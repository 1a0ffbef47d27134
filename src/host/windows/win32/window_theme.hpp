// The game window's theme, which the platform reports and the web view's
// colour scheme follows: the window has no theme of its own, so it follows
// Windows.
#pragma once

namespace veloria::host::win32 {

// Dark when Windows supports dark application windows (10.0 build 17763 or
// later), the user's application theme is dark and high contrast is off.
bool window_theme_is_dark();

}  // namespace veloria::host::win32
