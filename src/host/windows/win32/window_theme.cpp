/*
 * Combines three independent readings of the system into one dark-or-light answer, taken afresh at
 * each call. A reading that fails counts toward light for the version and the theme value, and as
 * off for high contrast.
 */
#include "host/windows/win32/window_theme.hpp"

#include <windows.h>

#include "host/windows/win32/system_library.hpp"

namespace veloria::host::win32 {
namespace {

bool supports_dark_windows() {
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    // RtlGetVersion reports the real Windows version, while the documented version calls can
    // depend on the program's manifest.
    const auto get_version = loaded_export<RtlGetVersionFn>(L"ntdll.dll", "RtlGetVersion");
    if (get_version == nullptr) return false;
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (get_version(&info) != 0) return false;
    return info.dwMajorVersion == 10 && info.dwMinorVersion == 0 && info.dwBuildNumber >= 17763;
}

bool apps_use_light_theme() {
    DWORD value = 1;
    DWORD size = sizeof value;
    const LSTATUS status =
        ::RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                       L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    // A missing or unreadable value means light; only a stored 0 selects dark.
    return status != ERROR_SUCCESS || value != 0;
}

bool high_contrast_on() {
    HIGHCONTRASTW contrast{};
    contrast.cbSize = sizeof contrast;
    return ::SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) != FALSE &&
           (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

}  // namespace

bool window_theme_is_dark() { return supports_dark_windows() && !apps_use_light_theme() && !high_contrast_on(); }

}  // namespace veloria::host::win32
