// What pages may ask of the game window on Windows. Every answer is read from
// the window when asked, so a user's Win+Up or a drag shows at once.
#include "host/windows/win32/dpi.hpp"
#include "host/windows/win32/wide_text.hpp"
#include "host/windows/win32/win32_platform.hpp"
#include "host/windows/win32/win32_window.hpp"
#include "host/windows/win32/window_placement.hpp"

namespace veloria::host::win32 {

// Answers from the live window handle; once that is null the default-built state goes back, so a
// caller gets no error for a window that is gone.
WindowState Win32Window::state() const {
    WindowState out;
    if (window_ == nullptr) return out;
    const auto style = static_cast<DWORD>(::GetWindowLongPtrW(window_, GWL_STYLE));
    const auto ex_style = static_cast<DWORD>(::GetWindowLongPtrW(window_, GWL_EXSTYLE));
    out.maximized = ::IsZoomed(window_) != FALSE;
    out.minimized = ::IsIconic(window_) != FALSE;
    out.focused = ::GetForegroundWindow() == window_;
    // WS_CAPTION is two style bits together, WS_BORDER and WS_DLGFRAME, so the whole mask is
    // compared: a window with a plain border alone must not read as decorated.
    out.decorated = (style & WS_CAPTION) == WS_CAPTION;
    // A frameless window has no sizing border to look at: the setting is
    // what the frame gets when it is shown.
    out.resizable = resizable_;
    out.enabled = ::IsWindowEnabled(window_) != FALSE;
    out.maximizable = (style & WS_MAXIMIZEBOX) != 0;
    out.minimizable = (style & WS_MINIMIZEBOX) != 0;
    HMENU menu = ::GetSystemMenu(window_, FALSE);
    // A window without a system menu leaves 0 here, and GetMenuState gives -1 for a missing item.
    // Both read as closable. The -1 is tested first because all its bits are set and it would
    // otherwise pass for greyed.
    const UINT close_state = menu != nullptr ? ::GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND) : 0;
    out.closable = close_state == static_cast<UINT>(-1) ||
                   (close_state & (MF_GRAYED | MF_DISABLED)) == 0;
    out.visible = ::IsWindowVisible(window_) != FALSE;
    out.always_on_top = (ex_style & WS_EX_TOPMOST) != 0;
    return out;
}

WindowGeometry Win32Window::geometry() const {
    WindowGeometry out;
    if (window_ == nullptr) return out;
    // GetClientRect answers relative to the client area itself, so its two corners are mapped to
    // the screen as two points to match the outer rectangle.
    RECT client{};
    ::GetClientRect(window_, &client);
    ::MapWindowPoints(window_, nullptr, reinterpret_cast<POINT*>(&client), 2);
    RECT outer{};
    ::GetWindowRect(window_, &outer);
    out.inner = screen_rect(client);
    out.outer = screen_rect(outer);
    // The ratio to 96 DPI: a window at 144 gives 1.5.
    out.scale_factor = static_cast<double>(dpi_for_window(window_)) / kDefaultDpi;
    return out;
}

std::string Win32Window::title() const {
    if (window_ == nullptr) return {};
    // One extra character leaves room for the terminator GetWindowTextW writes. The resize then
    // trims to the count really copied, since the length asked for beforehand may be larger.
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window_)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        ::GetWindowTextW(window_, text.data(), static_cast<int>(text.size()))));
    return narrow(text);
}

std::optional<MonitorInfo> Win32Window::current_monitor() const {
    if (window_ == nullptr) return std::nullopt;
    // With DEFAULTTONULL a window lying off every monitor has no current one, rather than being
    // given the nearest.
    HMONITOR monitor = ::MonitorFromWindow(window_, MONITOR_DEFAULTTONULL);
    if (monitor == nullptr) return std::nullopt;
    return monitor_info(monitor);
}

std::optional<ScreenRect> Win32Window::webview_bounds() const {
    if (window_ == nullptr || !web_view_) return std::nullopt;
    auto box = web_view_->bounds();
    if (!box) return std::nullopt;
    return screen_rect(*box);
}

Result<void> Win32Window::set_maximized(bool on) {
    if (window_ == nullptr) return make_error("the window is gone");
    ::ShowWindow(window_, on ? SW_MAXIMIZE : SW_RESTORE);
    // ShowWindow returns whether the window was visible before, not whether the change worked, so
    // it yields no error to pass on.
    return {};
}

void Win32Window::report_size(WPARAM kind) {
    // Minimizing is not a resize of the content, so the core keeps the last real size.
    if (kind == SIZE_MINIMIZED) return;
    sink_->window_resized(label_, geometry().inner.size);
}

void Win32Window::report_move() { sink_->window_moved(label_, geometry().outer.position); }

void Win32Window::report_activation(WPARAM state) {
    // Only the low word is the activation state; the high word tells whether the window is
    // minimized.
    sink_->window_focus_changed(label_, LOWORD(state) != WA_INACTIVE);
}

void Win32Window::report_scale() {
    // One reading serves both values, so the scale and the size belong to the same moment.
    const WindowGeometry now = geometry();
    sink_->window_scale_changed(label_, now.scale_factor, now.inner.size);
}

void Win32Window::report_setting(LPARAM area) {
    // Windows names the colour settings "ImmersiveColorSet" when the app
    // theme or high contrast changes.
    const auto* name = reinterpret_cast<const wchar_t*>(area);
    if (name == nullptr || std::wstring_view(name) != L"ImmersiveColorSet") return;
    sink_->theme_changed(label_, Win32Platform().theme());
}

}  // namespace veloria::host::win32
