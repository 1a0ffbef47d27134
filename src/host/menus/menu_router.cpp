/*
 * Chooses the menu each window shows as its bar, opens context menus, and turns the number of a
 * picked native item back into the item it stands for. Showing a menu takes a snapshot and stores
 * one binding per number; `pick` looks the number up there, then runs a predefined action or tells
 * the owner page. Menus are held weakly, so each use must allow for one that is gone. Edits come
 * in through `changed` or `item_changed`, and `schedule_refresh` gathers them into one rebuild on
 * a later turn of the loop.
 */
#include "host/menus/menu_router.hpp"


namespace veloria::host {
namespace {

constexpr const char* kNoMenus = "this window cannot show menus";

}  // namespace

// A window's own menu hides the application's; once the own one is gone, the application's takes
// its place at the next refresh.
std::shared_ptr<MenuResource> MenuRouter::bar_menu(const WindowMenus& state) const {
    if (auto own = state.own.lock()) return own;
    return app_menu_.lock();
}

bool MenuRouter::shows(const WindowMenus& state, const MenuResource& menu) const {
    if (!state.shows_bar) return false;
    auto bar = bar_menu(state);
    return bar && bar->contains(menu);
}

// A null `menu` drops the window's own and brings back the application's, if there is one.
Result<void> MenuRouter::set_window_menu(std::string_view label,
                                         const std::shared_ptr<MenuResource>& menu) {
    if (host_.find_window(label) == nullptr) {
        return make_error("window `" + std::string(label) + "` not found");
    }
    auto& state = windows_[std::string(label)];
    state.own = menu;
    return refresh(label);
}

Result<void> MenuRouter::set_app_menu(const std::shared_ptr<MenuResource>& menu) {
    app_menu_ = menu;
    for (const auto& label : host_.window_labels()) {
        if (auto shown = refresh(label); !shown) return shown;
    }
    return {};
}

Result<void> MenuRouter::popup(std::string_view label, const std::shared_ptr<MenuResource>& menu,
                               std::optional<LogicalPoint> at) {
    Window* window = host_.find_window(label);
    if (window == nullptr) return make_error("window `" + std::string(label) + "` not found");
    MenuSurface* surface = window->menus();
    if (surface == nullptr) return make_error(kNoMenus);
    // A context menu answers the player: it takes the pointer and keyboard,
    // so it opens only over a window they look at, and one at a time. An
    // open one holds the focus itself: it is asked about first.
    if (surface->popup_showing()) {
        return make_error("a context menu is already open in window `" + std::string(label) + "`");
    }
    const WindowState shown = window->state();
    if (!shown.visible || shown.minimized) {
        return make_error("window `" + std::string(label) + "` is not shown: no context menu opens");
    }
    if (!shown.focused) {
        return make_error("window `" + std::string(label) +
                          "` is not the active window: no context menu opens");
    }
    std::vector<Binding> bindings;
    // Popup numbers start apart from the bar's, which run from 1, so `pick` can tell from the
    // number alone which table to use.
    std::uint32_t next = kFirstPopupCommand;
    NativeMenu native = menu->snapshot(next, [&](std::uint32_t, MenuResource& owner, const MenuItem& item) {
        bindings.push_back(Binding{owner.weak_from_this(), item.id});
    });
    if (native.items.empty()) return make_error("menu " + std::to_string(menu->rid()) + " is empty");
    if (auto shown_menu = surface->popup_menu(std::move(native), at); !shown_menu) return shown_menu;
    // Only the menu actually shown numbers the picks; no other popup can
    // replace them while it is open.
    windows_[std::string(label)].popup = std::move(bindings);
    return {};
}

Result<void> MenuRouter::refresh(std::string_view label) {
    Window* window = host_.find_window(label);
    if (window == nullptr) return {};
    auto it = windows_.find(label);
    if (it == windows_.end()) it = windows_.emplace(std::string(label), WindowMenus{}).first;
    WindowMenus& state = it->second;
    auto menu = bar_menu(state);
    MenuSurface* surface = window->menus();
    // Nothing to show: the bar is taken down only if one was put up, and a window that cannot show
    // menus passes without an error.
    if (!menu) {
        state.bar.clear();
        if (!state.shows_bar) return {};
        state.shows_bar = false;
        return surface ? surface->set_menu_bar(std::nullopt) : Result<void>();
    }
    if (surface == nullptr) return make_error(kNoMenus);
    std::vector<Binding> bindings;
    // Starts at 1 because `pick` ignores 0; the binding at index i thus belongs to command i + 1.
    std::uint32_t next = 1;
    NativeMenu native = menu->snapshot(next, [&](std::uint32_t, MenuResource& owner, const MenuItem& item) {
        bindings.push_back(Binding{owner.weak_from_this(), item.id});
    });
    state.bar = std::move(bindings);
    state.shows_bar = true;
    return surface->set_menu_bar(std::move(native));
}

// One window showing the menu is enough, as the posted rebuild goes over all windows.
void MenuRouter::changed(MenuResource& menu) {
    for (const auto& [label, state] : windows_) {
        if (shows(state, menu)) return schedule_refresh();
    }
}

// Tries to change the one native item in place in each bar that shows it. A full rebuild follows
// when that fails or the item has no number, as is the case for a submenu item.
void MenuRouter::item_changed(MenuResource& menu, const MenuItem& item) {
    // A pending rebuild shows the change anyway.
    if (refresh_pending_) return;
    for (const auto& [label, state] : windows_) {
        if (!shows(state, menu)) continue;
        Window* window = host_.find_window(label);
        MenuSurface* surface = window ? window->menus() : nullptr;
        bool updated = false;
        for (std::size_t i = 0; i < state.bar.size() && surface != nullptr; ++i) {
            const Binding& binding = state.bar[i];
            // Ids are unique within one menu only, so the menu must match as well.
            if (binding.item != item.id || binding.menu.lock().get() != &menu) continue;
            NativeMenuItem native = item.native();
            native.command = static_cast<std::uint32_t>(i + 1);
            updated = surface->update_bar_item(native.command, native).ok();
            break;
        }
        if (!updated) return schedule_refresh();
    }
}

// Several edits in one turn lead to a single rebuild: the first sets the flag and posts, the rest
// return.
void MenuRouter::schedule_refresh() {
    if (refresh_pending_) return;
    refresh_pending_ = true;
    host_.post([this, alive = std::weak_ptr<bool>(alive_)] {
        // The router may be gone by the time the task runs, so `alive` is checked before any
        // member is touched.
        if (alive.expired()) return;
        refresh_pending_ = false;
        for (const auto& label : host_.window_labels()) (void)refresh(label);
    });
}

void MenuRouter::sync_bars() {
    for (const auto& label : host_.window_labels()) {
        auto it = windows_.find(label);
        const bool showing = it != windows_.end() && it->second.shows_bar;
        // A window showing a bar is included even without an application menu: its own menu may
        // have gone, and `refresh` then takes the bar down.
        if (showing || !app_menu_.expired()) (void)refresh(label);
    }
}

// Drops the bindings too, so a late pick finds nothing and a new window under the same label
// starts with no menu of its own.
void MenuRouter::window_gone(std::string_view label) {
    if (auto it = windows_.find(label); it != windows_.end()) windows_.erase(it);
}

void MenuRouter::clear() {
    windows_.clear();
    app_menu_.reset();
}

// Command 3 reads `bar[2]`, and `kFirstPopupCommand` + 2 reads `popup[2]`. Numbers past the end of
// the table are ignored.
void MenuRouter::pick(std::string_view label, std::uint32_t command) {
    auto it = windows_.find(label);
    if (it == windows_.end() || command == 0) return;
    const auto& table = command >= kFirstPopupCommand ? it->second.popup : it->second.bar;
    const std::size_t index =
        command - (command >= kFirstPopupCommand ? kFirstPopupCommand : std::uint32_t{1});
    if (index >= table.size()) return;
    // The menu or the item may have gone since the menu was shown.
    auto menu = table[index].menu.lock();
    if (!menu) return;
    auto item = menu->find(table[index].item);
    if (!item) return;
    MenuItem& picked = **item;
    // The item may have been disabled after it was shown, so the model decides.
    if (!picked.enabled) return;
    switch (picked.kind) {
        case MenuItem::Kind::Predefined:
            return perform(label, picked.predefined);
        case MenuItem::Kind::Check:
            // Toggled before `deliver`, so the page hears the new state. `changed` only posts a
            // rebuild, so `picked` still points at the item afterwards.
            picked.checked = !picked.checked;
            changed(*menu);
            break;
        default:
            break;
    }
    deliver(*menu, picked);
}

// The event goes to the page that owns the menu, which need not be in the window where the item
// was picked.
void MenuRouter::deliver(const MenuResource& menu, const MenuItem& item) {
    nlohmann::json payload = {{"menu", menu.rid()}, {"id", item.id}};
    if (item.kind == MenuItem::Kind::Check) payload["checked"] = item.checked;
    host_.emit_to_owner(kMenuEvent, menu.owner(), payload);
}

void MenuRouter::perform(std::string_view label, PredefinedItem item) {
    if (const MenuAction action = backend_action(item); action != MenuAction::None) {
        if (Window* window = host_.find_window(label)) {
            if (MenuSurface* surface = window->menus()) surface->perform(action);
        }
        return;
    }
    // Out of the native menu's callback: these may destroy the window that
    // shows the menu, or end the loop.
    host_.post([this, alive = std::weak_ptr<bool>(alive_), label = std::string(label), item] {
        if (alive.expired()) return;
        // Looked up again here, as the window may have closed between the pick and this task.
        Window* window = host_.find_window(label);
        switch (item) {
            case PredefinedItem::Fullscreen:
                if (window != nullptr) {
                    // As the F11 key does: the frame shows exactly when windowed.
                    const bool on = window->is_fullscreen();
                    (void)window->set_fullscreen(!on);
                    (void)window->set_decorations(on);
                }
                break;
            case PredefinedItem::CloseWindow:
                // The user's road: a page listener may keep the window.
                if (window != nullptr && host_.close_rule(label)) window->destroy();
                break;
            case PredefinedItem::Quit:
                host_.request_exit(0);
                break;
            default:
                break;
        }
    });
}

}  // namespace veloria::host
