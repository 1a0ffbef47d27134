// The installer as a player runs it, silently: files, shortcuts and the
// Programs entry in place, the installed client starts beside the stand-in
// runtime, an install over it upgrades in place, and a silent uninstall
// removes everything it put there but keeps the browsing profile.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

const wchar_t* const kUninstallKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\com.brightmere.veloria";

fs::path known_folder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    fs::path result;
    if (SUCCEEDED(::SHGetKnownFolderPath(id, 0, nullptr, &path))) result = path;
    ::CoTaskMemFree(path);
    return result;
}

std::optional<std::wstring> reg_text(const wchar_t* name) {
    wchar_t value[1024] = {};
    DWORD size = sizeof value;
    if (::RegGetValueW(HKEY_CURRENT_USER, kUninstallKey, name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(value);
}

std::optional<DWORD> reg_number(const wchar_t* name) {
    DWORD value = 0;
    DWORD size = sizeof value;
    if (::RegGetValueW(HKEY_CURRENT_USER, kUninstallKey, name, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

bool key_exists() {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, kUninstallKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    ::RegCloseKey(key);
    return true;
}

// Runs a program and waits for it (bounded); returns its exit status.
std::optional<DWORD> run(const std::wstring& command, DWORD timeout_ms = 120000) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::wstring line = command;
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return std::nullopt;
    std::optional<DWORD> status;
    if (::WaitForSingleObject(process.hProcess, timeout_ms) == WAIT_OBJECT_0) {
        DWORD code = 0;
        ::GetExitCodeProcess(process.hProcess, &code);
        status = code;
    } else {
        ::TerminateProcess(process.hProcess, 1);
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return status;
}

struct FoundWindow {
    DWORD process;
    const wchar_t* title;
    HWND window;
};

HWND window_of(DWORD process_id, const wchar_t* title) {
    FoundWindow found{process_id, title, nullptr};
    ::EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* f = reinterpret_cast<FoundWindow*>(data);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            wchar_t text[256] = {};
            ::GetWindowTextW(window, text, 256);
            if (owner == f->process && ::IsWindowVisible(window) && std::wstring(text) == f->title) {
                f->window = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found.window;
}

// Starts the installed client, waits for its game window, closes it and
// returns the exit status (nullopt when no window came or it did not end).
std::optional<DWORD> start_and_close(const fs::path& exe) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::wstring line = L"\"" + exe.wstring() + L"\"";
    const std::wstring folder = exe.parent_path().wstring();
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                          &process))
        return std::nullopt;
    HWND window = nullptr;
    for (int attempt = 0; attempt < 600 && window == nullptr; ++attempt) {
        if (::WaitForSingleObject(process.hProcess, 100) == WAIT_OBJECT_0) break;
        window = window_of(process.dwProcessId, L"Veloria Ascent");
    }
    std::optional<DWORD> status;
    if (window != nullptr) {
        ::PostMessageW(window, WM_CLOSE, 0, 0);
        if (::WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) {
            DWORD code = 0;
            ::GetExitCodeProcess(process.hProcess, &code);
            status = code;
        }
    }
    if (!status) ::TerminateProcess(process.hProcess, 1);
    ::WaitForSingleObject(process.hProcess, 10000);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return status;
}

void expect_installed(const fs::path& folder, const fs::path& start_menu, const fs::path& desktop) {
    for (const char* file : {"veloria.exe", "uninstall.exe"})
        EXPECT_TRUE(fs::is_regular_file(folder / file)) << file;
    EXPECT_TRUE(fs::is_regular_file(start_menu / "Veloria.lnk"));
    EXPECT_TRUE(fs::is_regular_file(desktop / "Veloria.lnk"));

    EXPECT_EQ(reg_text(L"DisplayName"), L"Veloria");
    EXPECT_EQ(reg_text(L"DisplayVersion"), L"1.0.1");
    EXPECT_EQ(reg_text(L"Publisher"), L"Brightmere");
    EXPECT_EQ(reg_text(L"DisplayIcon"), (folder / "veloria.exe").wstring() + L",0");
    EXPECT_EQ(reg_text(L"InstallLocation"), folder.wstring());
    EXPECT_EQ(reg_text(L"UninstallString"), L"\"" + (folder / "uninstall.exe").wstring() + L"\"");
    EXPECT_EQ(reg_text(L"QuietUninstallString"), L"\"" + (folder / "uninstall.exe").wstring() + L"\" /S");
    // Kilobytes of what the installer put there: at least the executable.
    const auto size = reg_number(L"EstimatedSize");
    ASSERT_TRUE(size.has_value());
    EXPECT_GE(*size, fs::file_size(folder / "veloria.exe") / 1024);
}

TEST(Installer, SilentInstallStartsUpgradesAndUninstallsKeepingTheProfile) {
    const fs::path folder = known_folder(FOLDERID_LocalAppData) / "Programs" / "Veloria";
    const fs::path profile = known_folder(FOLDERID_LocalAppData) / "com.brightmere.veloria";
    const fs::path start_menu = known_folder(FOLDERID_Programs);
    const fs::path desktop = known_folder(FOLDERID_Desktop);
    ASSERT_FALSE(folder.empty());
    ASSERT_FALSE(desktop.empty());
    // A run interrupted earlier may have left an install behind.
    if (fs::exists(folder / "uninstall.exe")) run(L"\"" + (folder / "uninstall.exe").wstring() + L"\" /S");
    for (int i = 0; i < 300 && fs::exists(folder); ++i) ::Sleep(100);
    ASSERT_FALSE(fs::exists(folder)) << "an earlier install is still there";
    ASSERT_FALSE(key_exists());

    EXPECT_EQ(run(L"\"" + fs::path(VELORIA_INSTALLER).wstring() + L"\" /S"), 0u);
    expect_installed(folder, start_menu, desktop);
    if (testing::Test::HasFailure()) return;

    // The test's stand-in plays the runtime's loader beside the installed
    // client; the client opens its game window and ends with 0 on close,
    // leaving its browsing profile behind.
    fs::copy_file(VELORIA_STANDIN_DLL, folder / "WebView2Loader.dll", fs::copy_options::overwrite_existing);
    EXPECT_EQ(start_and_close(folder / "veloria.exe"), 0u) << "no game window, or no clean end";
    EXPECT_TRUE(fs::is_directory(profile));
    fs::create_directories(profile);
    const fs::path keepsake = profile / "installer-test-keepsake";
    { std::FILE* f = _wfopen(keepsake.c_str(), L"wb"); ASSERT_NE(f, nullptr); std::fclose(f); }

    // Over the existing install: the same folder and one Programs entry.
    EXPECT_EQ(run(L"\"" + fs::path(VELORIA_INSTALLER).wstring() + L"\" /S"), 0u);
    expect_installed(folder, start_menu, desktop);

    // The uninstaller copies itself to a temporary folder and returns at
    // once; its copy does the work, so wait (bounded) for all of it.
    EXPECT_EQ(run(L"\"" + (folder / "uninstall.exe").wstring() + L"\" /S"), 0u);
    auto anything_left = [&] {
        return fs::exists(folder) || fs::exists(start_menu / "Veloria.lnk") || fs::exists(desktop / "Veloria.lnk") ||
               key_exists();
    };
    for (int i = 0; i < 600 && anything_left(); ++i) ::Sleep(100);
    EXPECT_FALSE(fs::exists(folder)) << "install folder left behind";
    EXPECT_FALSE(fs::exists(start_menu / "Veloria.lnk"));
    EXPECT_FALSE(fs::exists(desktop / "Veloria.lnk"));
    EXPECT_FALSE(key_exists()) << "Programs entry left behind";
    EXPECT_TRUE(fs::exists(keepsake)) << "a silent uninstall deleted the browsing profile";
    fs::remove(keepsake);
}

}  // namespace
