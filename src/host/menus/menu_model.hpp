// Menus pages build and hold by resource id: items in order, submenus that
// are menus of their own, and the snapshot a backend shows.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/backend.hpp"
#include "host/page_state/resource_table.hpp"
#include "support/result.hpp"

namespace veloria::host {

// Bounds on what a page may build: menus are shown natively and walked
// whole, so neither their size nor their depth may be the page's to choose.
inline constexpr std::size_t kMaxMenuItems = 500;        // in one menu
inline constexpr std::size_t kMaxMenuTreeItems = 4000;   // in a menu with its submenus
inline constexpr std::size_t kMaxMenuDepth = 6;          // levels, the top menu counting one
inline constexpr std::size_t kMaxMenuTextBytes = 1024;
inline constexpr std::size_t kMaxMenuIdBytes = 256;
// What one item weighs in its page's budget beyond its texts and icon: the
// native item, its binding and the model's own record.
inline constexpr std::size_t kMenuItemOverhead = 256;
// Icons are kept at the largest size a menu draws them: the small-icon size
// (16 px) at twice the standard DPI.
inline constexpr std::uint32_t kMenuIconSide = 32;

enum class PredefinedItem {
    Cut, Copy, Paste, SelectAll, Undo, Redo,
    Minimize, Maximize, Fullscreen, CloseWindow, Quit,
};

// "Ctrl+Shift+F5", "CmdOrCtrl+S": modifiers, then one key; case does not
// matter. Cmd, Command, CmdOrCtrl and CommandOrControl mean Ctrl here.
Result<MenuAccelerator> parse_accelerator(std::string_view text);
// The same for an accelerator a page asks for: refuses the desktop's
// window-management keys (Alt with F4, Space, Tab or Escape, and any Super
// combination), which a claimed accelerator would take from the window
// manager without any close request or switch.
Result<MenuAccelerator> parse_page_accelerator(std::string_view text);

class MenuResource;

struct MenuItem {
    enum class Kind { Normal, Check, Icon, Separator, Submenu, Predefined };
    Kind kind = Kind::Normal;
    std::string id;
    std::string text;
    bool enabled = true;
    bool checked = false;
    std::optional<std::string> accelerator_text;  // as the page gave it
    std::optional<MenuAccelerator> accelerator;
    // The image scaled once when attached, shared by every item showing it.
    std::shared_ptr<const RgbaImage> icon;
    std::optional<std::uint64_t> icon_rid;
    std::shared_ptr<MenuResource> submenu;
    PredefinedItem predefined = PredefinedItem::Cut;

    // {kind, id, text, enabled, ...}: what `items` and `get` answer.
    nlohmann::json describe() const;
    // Bytes counted against the page's budget: texts, id, accelerator text,
    // icon pixels and kMenuItemOverhead.
    std::size_t weight() const;
    // What a backend shows for this item alone (a submenu without children).
    NativeMenuItem native() const;
};

class MenuResource final : public Resource, public std::enable_shared_from_this<MenuResource> {
public:
    static constexpr std::string_view kKind = "menu";

    std::string_view kind() const override { return kKind; }
    // Its own items (a submenu weighs in its own resource).
    std::size_t weight() const override;

    std::uint64_t rid() const { return rid_; }
    void set_rid(std::uint64_t rid) { rid_ = rid; }
    // The web view whose page holds the menu and hears its events.
    const std::string& owner() const { return owner_; }
    void set_owner(std::string owner) { owner_ = std::move(owner); }

    const std::vector<MenuItem>& items() const { return items_; }
    // The item `id`, or an error naming the menu.
    Result<MenuItem*> find(std::string_view id);
    std::size_t item_count() const { return items_.size(); }

    // Puts `added` at `position` (0..size) after checking every rule (ids,
    // submenu cycles and parents, bounds); all or nothing. Items without an
    // id get a fresh "item-<n>".
    Result<void> insert(std::size_t position, std::vector<MenuItem> added);
    Result<MenuItem> remove(std::string_view id);
    Result<MenuItem> remove_at(std::size_t position);

    // The menu that holds this one as a submenu, if any.
    std::shared_ptr<MenuResource> parent() const { return parent_.lock(); }
    // The topmost menu above this one (itself when it is no submenu).
    std::shared_ptr<MenuResource> root();
    // Whether `other` is this menu or one of its submenus, at any depth.
    bool contains(const MenuResource& other) const;

    // What a backend shows; `next_command` numbers the pickable items, and
    // `bind` hears each number with the menu and item it stands for.
    NativeMenu snapshot(std::uint32_t& next_command,
                        const std::function<void(std::uint32_t, MenuResource&, const MenuItem&)>&
                            bind);

private:
    std::size_t height() const;        // levels below and including this menu
    std::size_t tree_size() const;     // items here and in submenus
    std::size_t depth() const;         // levels above and including this menu

    std::vector<MenuItem> items_;
    std::weak_ptr<MenuResource> parent_;
    std::uint64_t rid_ = 0;
    std::string owner_;
    std::uint64_t next_generated_ = 1;
};

// A predefined item with its usual text (unless `text` is given) and the
// accelerator it shows.
MenuItem make_predefined(PredefinedItem item, std::optional<std::string> text = std::nullopt);

// The predefined item's action for a backend (None for those the core does).
MenuAction backend_action(PredefinedItem item);
std::string_view predefined_name(PredefinedItem item);
std::optional<PredefinedItem> predefined_from_name(std::string_view name);

}  // namespace veloria::host
