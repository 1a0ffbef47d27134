// Which menus windows show, and what a pick in one of them means: the item
// behind a native command number, its page's event, a predefined action.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/menus/menu_host.hpp"
#include "host/menus/menu_model.hpp"

namespace veloria::host {

// What the owner page of a menu hears when the player picks one of its
// items: {menu, id[, checked]} (docs/bridge.md).
inline constexpr std::string_view kMenuEvent = "veloria:menu-event";

class MenuRouter {
public:
    explicit MenuRouter(MenuHost& host) : host_(host) {}

    // The menu bar of window `label`; takes the place of the app menu there.
    Result<void> set_window_menu(std::string_view label, const std::shared_ptr<MenuResource>& menu);
    // The menu bar of every window without a menu of its own, now and later.
    Result<void> set_app_menu(const std::shared_ptr<MenuResource>& menu);
    Result<void> popup(std::string_view label, const std::shared_ptr<MenuResource>& menu,
                       std::optional<LogicalPoint> at);

    // A shown menu changed: the bars that show it (as their menu or inside
    // it) are rebuilt once the current call has returned (never inside a
    // native menu callback).
    void changed(MenuResource& menu);
    // Only the text, enabled or checked state or icon of `item` changed: the
    // bars that show it update that item in place where they can.
    void item_changed(MenuResource& menu, const MenuItem& item);

    // A native pick.
    void pick(std::string_view label, std::uint32_t command);

    // Menus may have gone with a page: bars that lost theirs are removed.
    void sync_bars();
    void window_gone(std::string_view label);
    void clear();

    // The first number given to popup items; bar items count from 1 below it.
    static constexpr std::uint32_t kFirstPopupCommand = 0x4000;

private:
    struct Binding {
        std::weak_ptr<MenuResource> menu;
        std::string item;
    };
    struct WindowMenus {
        std::weak_ptr<MenuResource> own;
        std::vector<Binding> bar;
        std::vector<Binding> popup;
        bool shows_bar = false;
    };

    std::shared_ptr<MenuResource> bar_menu(const WindowMenus& state) const;
    bool shows(const WindowMenus& state, const MenuResource& menu) const;
    Result<void> refresh(std::string_view label);
    void schedule_refresh();
    void perform(std::string_view label, PredefinedItem item);
    void deliver(const MenuResource& menu, const MenuItem& item);

    MenuHost& host_;
    std::map<std::string, WindowMenus, std::less<>> windows_;
    std::weak_ptr<MenuResource> app_menu_;
    bool refresh_pending_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace veloria::host
