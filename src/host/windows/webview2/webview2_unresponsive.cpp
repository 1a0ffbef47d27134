#include "host/windows/webview2/webview2_unresponsive.hpp"

#include <commctrl.h>

#include <iterator>

#include "host/windows/win32/system_library.hpp"

namespace veloria::host::wv2 {

bool BusySpell::report(Clock::time_point now, std::chrono::milliseconds patience) {
    // Reports further apart than the patience belong to separate spells: the
    // renderer answered in between.
    if (!since_ || now - last_ > patience) {
        since_ = now;
        asking_ = false;
    }
    last_ = now;
    if (asking_ || now - *since_ < patience) return false;
    asking_ = true;
    return true;
}

namespace {
using TaskDialogIndirectFn = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);
constexpr int kWaitButton = 100;
constexpr int kReloadButton = 101;
}  // namespace

UnresponsiveChoice ask_about_unresponsive_page(HWND owner) {
    // Looked up at run time: only the version 6 common controls have it.
    const win32::SystemLibrary comctl(L"comctl32.dll");
    auto task_dialog = comctl.find<TaskDialogIndirectFn>("TaskDialogIndirect");
    // Without a dialog the page is left to recover by itself.
    if (!task_dialog) return UnresponsiveChoice::Wait;
    const TASKDIALOG_BUTTON buttons[] = {
        {kWaitButton, L"Wait\nThe game may answer again in a moment."},
        {kReloadButton, L"Reload\nStart the game page again; progress not yet saved by the game is lost."},
    };
    // The game window's title names the game.
    wchar_t title[256] = {};
    if (owner != nullptr) ::GetWindowTextW(owner, title, static_cast<int>(std::size(title)));
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = owner;
    config.dwFlags = TDF_USE_COMMAND_LINKS | TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
    config.pszWindowTitle = title;
    config.pszMainIcon = TD_WARNING_ICON;
    config.pszMainInstruction = L"The game is not responding";
    config.pszContent = L"The game page has been busy for a while. You can wait for it or reload it.";
    config.cButtons = static_cast<UINT>(std::size(buttons));
    config.pButtons = buttons;
    config.nDefaultButton = kWaitButton;
    int chosen = kWaitButton;
    if (FAILED(task_dialog(&config, &chosen, nullptr, nullptr))) return UnresponsiveChoice::Wait;
    return chosen == kReloadButton ? UnresponsiveChoice::Reload : UnresponsiveChoice::Wait;
}

}  // namespace veloria::host::wv2
