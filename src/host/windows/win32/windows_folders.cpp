/*
 * Turns a folder kind into a UTF-8 path or an error that names the folder. One switch sends each
 * kind to the shell's known folders, to the temporary path or to the place of the running
 * executable. Nothing is cached, so each call asks Windows again, and the paths come back without
 * being created here.
 */
#include "host/windows/win32/windows_folders.hpp"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "host/rules/known_folders.hpp"
#include "host/windows/win32/com.hpp"
#include "host/windows/win32/wide_text.hpp"
#include "host/windows/win32/win32_error.hpp"

namespace veloria::host::win32 {
namespace {

Result<std::string> known_folder(REFKNOWNFOLDERID id, PlatformFolder folder) {
    CoTaskMemString path;
    const HRESULT hr = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, path.put());
    // Success with an empty path is treated like a failure, so a caller never receives an empty
    // folder name.
    if (FAILED(hr) || path.text == nullptr || path.text[0] == L'\0') return missing_folder(folder, hex_code(hr));
    return narrow(path.text);
}

Result<std::string> temp_folder() {
    wchar_t buffer[MAX_PATH + 2];
    const DWORD length = GetTempPathW(MAX_PATH + 2, buffer);
    // On success the length leaves out the terminator, so MAX_PATH + 1 is the most the buffer can
    // hold; a larger number is the size Windows would have needed.
    if (length == 0 || length > MAX_PATH + 1)
        return missing_folder(PlatformFolder::Temp, os_error_text(GetLastError()));
    std::wstring path(buffer, length);
    if (path.size() > 3 && path.back() == L'\\') path.pop_back();  // keep "C:\"
    return narrow(path);
}

Result<std::string> executable_folder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return missing_folder(PlatformFolder::Executable, os_error_text(GetLastError()));
        // A length equal to the buffer size means the path was cut off, so only a shorter one is
        // complete.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        // The size doubles from 260, reaching 33280 after seven rounds. That is beyond the longest
        // path Windows supports, so the loop ends here at the latest.
        if (path.size() >= 32768) return missing_folder(PlatformFolder::Executable, "path too long");
        path.resize(path.size() * 2);
    }
    const auto slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return missing_folder(PlatformFolder::Executable);
    path.resize(slash == 2 ? 3 : slash);  // "C:\app.exe" -> "C:\"
    return narrow(path);
}

}  // namespace

Result<std::string> windows_folder(PlatformFolder folder) {
    switch (folder) {
        case PlatformFolder::Home: return known_folder(FOLDERID_Profile, folder);
        case PlatformFolder::Desktop: return known_folder(FOLDERID_Desktop, folder);
        case PlatformFolder::Documents: return known_folder(FOLDERID_Documents, folder);
        case PlatformFolder::Downloads: return known_folder(FOLDERID_Downloads, folder);
        case PlatformFolder::Pictures: return known_folder(FOLDERID_Pictures, folder);
        case PlatformFolder::Music: return known_folder(FOLDERID_Music, folder);
        case PlatformFolder::Videos: return known_folder(FOLDERID_Videos, folder);
        case PlatformFolder::Public: return known_folder(FOLDERID_Public, folder);
        case PlatformFolder::Templates: return known_folder(FOLDERID_Templates, folder);
        case PlatformFolder::Fonts: return known_folder(FOLDERID_Fonts, folder);
        // Configuration and data share the roaming folder, so the same path comes back for both.
        case PlatformFolder::Config:
        case PlatformFolder::Data: return known_folder(FOLDERID_RoamingAppData, folder);
        case PlatformFolder::LocalData:
        case PlatformFolder::Cache:
        // Windows has no folder for logs of its own; they go with local data.
        case PlatformFolder::Log: return known_folder(FOLDERID_LocalAppData, folder);
        case PlatformFolder::Temp: return temp_folder();
        case PlatformFolder::Runtime: return missing_folder(folder, "Windows has none");
        case PlatformFolder::Executable: return executable_folder();
    }
    // Reached only by a value that matches none of the cases above.
    return make_error("unknown folder");
}

}  // namespace veloria::host::win32
