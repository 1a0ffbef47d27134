// The backend's top-level window: placement, borderless fullscreen, frame,
// size limits, DPI changes and the close flow. The web view, when one is
// plugged in, fills the client area.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "host/backend.hpp"
#include "host/windows/win32/webview_attachment.hpp"
#include "host/windows/win32/win32_menus.hpp"
#include "host/windows/win32/win32_handles.hpp"

namespace veloria::host::win32 {

inline constexpr const wchar_t* kWindowClassName = L"VeloriaWindow";

class Win32Window final : public Window {
public:
    // Registers the window class of the calling module; once per process.
    static Result<void> register_class();

    // Creates the window as `plan` asks, with its web view when `web_views`
    // can make one. Fails with "failed to create window" when Windows
    // refuses the window.
    static Result<std::unique_ptr<Win32Window>> create(const WindowPlan& plan, HostSink& sink,
                                                       const WebViewFactory& web_views);

    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;
    ~Win32Window() override;

    bool is_fullscreen() const override { return fullscreen_; }
    Result<void> set_fullscreen(bool on) override;
    Result<void> set_decorations(bool on) override;
    Result<void> center() override;
    void destroy() override;
    void hide() override;
    void evaluate_script(std::string script) override;
    void reload() override;
    void show_builtin_page(const std::string& html, const std::string& url) override;

    // Queries and the maximize toggle (win32_window_queries.cpp).
    WindowState state() const override;
    WindowGeometry geometry() const override;
    std::string title() const override;
    std::optional<MonitorInfo> current_monitor() const override;
    std::optional<ScreenRect> webview_bounds() const override;
    Result<void> set_maximized(bool on) override;

    // ---- Native menus ----
    MenuSurface* menus() override { return menus_.get(); }
#ifdef VELORIA_DEVELOPER_BUILD
    Result<void> toggle_devtools() override;
#endif
    // The accelerators of the menu bar, for the event loop; null for none.
    HACCEL menu_accelerators() const { return menus_ ? menus_->accelerators() : nullptr; }
    // A key press the web view's engine holds: true when the menu bar claims
    // it with the modifiers down now (its command is then posted).
    bool take_menu_key(UINT virtual_key, LPARAM key_data);
    // The game window behind `handle`, or null for any other window.
    static Win32Window* from_handle(HWND handle);

    HWND handle() const { return window_; }
    bool has_decorations() const { return decorations_; }

    struct Private {};
    Win32Window(Private, const WindowPlan& plan, HostSink& sink);

private:

    static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);
    void on_destroy();
    void limit_size(MINMAXINFO& info) const;

    DWORD framed_style() const;
    DWORD style() const;
    void apply_style();
    void cover_monitor();
    void keep_frame_on_screen();
    void fit_web_view();
    // The bar shows while the window is framed and not fullscreen.
    void place_menu_bar();
    void menu_window_action(MenuAction action);
    // The height the shown menu bar takes from the client area; 0 without.
    long menu_bar_height() const;

    // Window changes reported to the core (win32_window_queries.cpp).
    void report_size(WPARAM kind);
    void report_move();
    void report_activation(WPARAM state);
    void report_scale();
    void report_setting(LPARAM area);

    std::string label_;
    HostSink* sink_;
    HWND window_ = nullptr;
    UniqueIcon icon_;
    std::unique_ptr<WebViewAttachment> web_view_;
    std::unique_ptr<Win32Menus> menus_;

    bool fullscreen_ = false;
    bool decorations_ = true;
    bool resizable_ = true;
    std::optional<LogicalSize> min_inner_size_;
    std::optional<LogicalSize> max_inner_size_;

    // The windowed placement taken when fullscreen was entered, and whether
    // the frame was shown at that moment.
    WINDOWPLACEMENT windowed_{};
    bool windowed_framed_ = false;
};

}  // namespace veloria::host::win32
