/*
 * Detects the browser runtime through the loader and, when it is absent, tells the user with a
 * task dialog that links to the download page. The gate takes the earlier detection result as a
 * parameter, so it does not query the loader again.
 */
#include "host/windows/webview2/webview2_runtime.hpp"

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <string>

#include "host/windows/webview2/webview2_com.hpp"
#include "host/windows/webview2/webview2_loader.hpp"
#include "host/windows/win32/system_library.hpp"

namespace veloria::host::wv2 {

// The null folder asks for the installed runtime rather than one at a given path. The version text
// is received but not read.
bool check_runtime_available() {
    CoTaskMemString version;
    return SUCCEEDED(GetAvailableCoreWebView2BrowserVersionString(nullptr, version.put()));
}

namespace {

// For a hyperlink click, lparam points to the link's href text. Returning S_OK is what keeps the
// dialog open.
HRESULT CALLBACK notice_callback(HWND, UINT notification, WPARAM, LPARAM lparam, LONG_PTR) {
    // The link opens in the user's browser; the dialog stays.
    if (notification == TDN_HYPERLINK_CLICKED)
        ::ShellExecuteW(nullptr, nullptr, reinterpret_cast<LPCWSTR>(lparam), nullptr, nullptr, SW_SHOWNORMAL);
    return S_OK;
}

using TaskDialogIndirectFn = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

}  // namespace

void show_missing_runtime_notice() {
    const std::wstring url = kRuntimeDownloadUrl;
    const std::wstring content =
        L"Could not find the WebView2 Runtime.\n\n"
        L"Make sure it is installed or download it from <a href=\"" + url + L"\">" + url + L"</a>\n\n"
        L"You may have it installed on another user account, but it is not available for this one.";

    // Looked up at run time: only the version 6 common controls have it.
    const win32::SystemLibrary comctl(L"comctl32.dll");
    // When the export is not found the dialog is skipped, and the caller still gets its error. The
    // library object must stay in scope while the function runs.
    if (auto task_dialog = comctl.find<TaskDialogIndirectFn>("TaskDialogIndirect")) {
        TASKDIALOGCONFIG config{};
        config.cbSize = sizeof config;
        config.hwndParent = nullptr;
        config.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION;
        config.dwCommonButtons = TDCBF_OK_BUTTON;
        config.pszWindowTitle = L"Error";
        config.pszMainIcon = TD_ERROR_ICON;
        // The config only points at the text, so content has to live until the dialog closes.
        config.pszContent = content.c_str();
        config.pfCallback = notice_callback;
        task_dialog(&config, nullptr, nullptr, nullptr);
    }
}

Result<void> runtime_gate(bool runtime_available) {
    if (runtime_available) return {};
    show_missing_runtime_notice();
    return make_error(kRuntimeMissingError);
}

}  // namespace veloria::host::wv2
