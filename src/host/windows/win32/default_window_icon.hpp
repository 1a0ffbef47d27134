// The default window icon, read back from an icon resource of a module.
#pragma once

#include <windows.h>

#include <optional>

#include "definition/app_definition.hpp"

namespace veloria::host::win32 {

// Windows' id for the application icon (IDI_APPLICATION).
inline constexpr WORD kApplicationIconId = 32512;

// The icon `resource_id` of `module` at the system's icon size, as RGBA rows
// top to bottom. Images without alpha take it from the icon's mask. Absent on
// any failure; every handle is released on the calling thread.
std::optional<definition::RgbaImage> read_window_icon(HMODULE module, WORD resource_id);

// The executable's own application icon: the definition's default window icon.
std::optional<definition::RgbaImage> default_window_icon();

}  // namespace veloria::host::win32
