// Native menus of one game window: the menu bar with its accelerator table,
// context menus, and the edit and window actions of predefined items.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "host/backend.hpp"
#include "host/windows/win32/win32_handles.hpp"

namespace veloria::host::win32 {

inline void destroy_menu(HMENU h) { ::DestroyMenu(h); }
inline void destroy_accelerators(HACCEL h) { ::DestroyAcceleratorTable(h); }
using UniqueMenu = UniqueHandle<HMENU, NullTraits<HMENU, destroy_menu>>;
using UniqueAccelerators = UniqueHandle<HACCEL, NullTraits<HACCEL, destroy_accelerators>>;

// A built native menu with the item bitmaps it points to.
struct BuiltMenu {
    UniqueMenu menu;
    std::vector<UniqueBitmap> bitmaps;
};

// A native menu for `items`: the bar form (CreateMenu) or a popup.
Result<BuiltMenu> build_native_menu(const std::vector<NativeMenuItem>& items, bool bar);

// Posted to the window to show a pending context menu outside the call
// that asked for it.
inline constexpr UINT kShowPopupMessage = WM_APP + 40;

class Win32Menus final : public MenuSurface {
public:
    // `place_bar` attaches or detaches the bar as the window's state asks;
    // `window_action` minimizes or maximizes the window.
    Win32Menus(HWND window, std::function<void()> place_bar,
               std::function<void(MenuAction)> window_action)
        : window_(window), place_bar_(std::move(place_bar)), window_action_(std::move(window_action)) {}
    Win32Menus(const Win32Menus&) = delete;
    Win32Menus& operator=(const Win32Menus&) = delete;

    Result<void> set_menu_bar(std::optional<NativeMenu> menu) override;
    Result<void> popup_menu(NativeMenu menu, std::optional<LogicalPoint> at) override;
    bool popup_showing() const override { return pending_popup_.has_value() || tracking_; }
    Result<void> update_bar_item(std::uint32_t command, const NativeMenuItem& item) override;
    void perform(MenuAction action) override;

    HMENU bar() const { return bar_.menu.get(); }
    HACCEL accelerators() const { return accelerators_.get(); }
    // A key pressed while another process holds the keyboard (the web view's
    // engine): when the bar claims it with exactly these modifiers, its
    // command is posted to the window as an accelerator's WM_COMMAND.
    bool post_accelerator(UINT virtual_key, bool ctrl, bool shift, bool alt);
    // Handles kShowPopupMessage: runs the menu's modal loop, then reports the
    // pick of that menu as WM_COMMAND, unless the window went meanwhile.
    void show_pending_popup();
    // The window is going: nothing may point at it any more.
    void window_gone() { window_ = nullptr; }

private:
    HWND window_;
    std::function<void()> place_bar_;
    std::function<void(MenuAction)> window_action_;
    BuiltMenu bar_;
    UniqueAccelerators accelerators_;
    std::vector<ACCEL> accelerator_keys_;  // what accelerators_ holds
    struct PendingPopup {
        NativeMenu menu;
        std::optional<LogicalPoint> at;
    };
    std::optional<PendingPopup> pending_popup_;
    bool tracking_ = false;  // inside the popup's modal loop
    // Icons given to bar items in place, by command; freed with the bar.
    std::map<UINT, UniqueBitmap> item_bitmaps_;
    // Expires with this object: the modal loop may run work that drops it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace veloria::host::win32
