/*
 * Turns accelerator text into a key with modifiers, keeps the items of a menu in order, and builds
 * the numbered tree a backend shows. `insert` checks ids, parents and bounds before it changes
 * anything; together with `remove_at` it keeps each submenu's weak `parent_` in step with the list
 * that holds it. The walks up (`root`, `contains`, `depth`) and down (`height`, `tree_size`,
 * `snapshot`) end only because of that. `snapshot` reports each number through `bind`, which lets
 * a later pick find its item.
 */
#include "host/menus/menu_model.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <set>

#include "host/rules/ascii.hpp"

namespace veloria::host {
namespace {

struct NamedKey {
    std::string_view name;  // lower case, as matched
    std::string_view key;   // as stored
};

// Spellings must be lower case, since `key_name` lowercases its input before comparing.
constexpr std::array<NamedKey, 27> kNamedKeys = {{
    {"enter", "Enter"}, {"return", "Enter"}, {"tab", "Tab"}, {"space", "Space"},
    {"escape", "Escape"}, {"esc", "Escape"}, {"backspace", "Backspace"}, {"delete", "Delete"},
    {"del", "Delete"}, {"insert", "Insert"}, {"home", "Home"}, {"end", "End"},
    {"pageup", "PageUp"}, {"pagedown", "PageDown"}, {"up", "Up"}, {"down", "Down"},
    {"left", "Left"}, {"right", "Right"}, {"arrowup", "Up"}, {"arrowdown", "Down"},
    {"arrowleft", "Left"}, {"arrowright", "Right"}, {"plus", "Plus"}, {"minus", "Minus"},
    {"comma", "Comma"}, {"period", "Period"}, {"-", "Minus"},
}};

// Single characters are tried first, then F1 to F24, then the table. A lone `-` passes the first
// two steps and is found in the table as Minus; an unknown key gives nullopt.
std::optional<std::string> key_name(std::string_view part) {
    const std::string name = ascii_lowercase(part);
    if (name.size() == 1) {
        const char c = name[0];
        if (c >= 'a' && c <= 'z') return std::string(1, static_cast<char>(c - 'a' + 'A'));
        if (c >= '0' && c <= '9') return name;
        if (c == ',') return "Comma";
        if (c == '.') return "Period";
        if (c == '=') return "Plus";
    }
    // At most two digits follow the f, so `number` stays below 100. f5 gives F5; f0, f05 and f25
    // are refused, and a lone f was already taken as a letter above.
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f') {
        int number = 0;
        for (std::size_t i = 1; i < name.size(); ++i) {
            if (name[i] < '0' || name[i] > '9') return std::nullopt;
            number = number * 10 + (name[i] - '0');
        }
        if (number >= 1 && number <= 24 && name[1] != '0') return "F" + std::to_string(number);
        return std::nullopt;
    }
    for (const auto& named : kNamedKeys) {
        if (named.name == name) return std::string(named.key);
    }
    return std::nullopt;
}

struct PredefinedInfo {
    PredefinedItem item;
    std::string_view name;
    std::string_view text;
    std::string_view accelerator;  // shown; empty for none
    bool claims;                   // whether the menu takes the key from the page
};

// Edit keys, F11 and Alt+F4 stay with the web view and the page: the menu
// only shows them, so the page's own handlers (the fullscreen hotkey among
// them) keep working.
constexpr std::array<PredefinedInfo, 11> kPredefined = {{
    {PredefinedItem::Cut, "cut", "Cut", "Ctrl+X", false},
    {PredefinedItem::Copy, "copy", "Copy", "Ctrl+C", false},
    {PredefinedItem::Paste, "paste", "Paste", "Ctrl+V", false},
    {PredefinedItem::SelectAll, "select_all", "Select All", "Ctrl+A", false},
    {PredefinedItem::Undo, "undo", "Undo", "Ctrl+Z", false},
    {PredefinedItem::Redo, "redo", "Redo", "Ctrl+Y", false},
    {PredefinedItem::Minimize, "minimize", "Minimize", "", false},
    {PredefinedItem::Maximize, "maximize", "Maximize", "", false},
    {PredefinedItem::Fullscreen, "fullscreen", "Toggle Full Screen", "F11", false},
    {PredefinedItem::CloseWindow, "close_window", "Close Window", "Alt+F4", false},
    {PredefinedItem::Quit, "quit", "Quit", "", false},
}};

// Indexes by the enum's value, so the rows of `kPredefined` must stand in the order of
// `PredefinedItem`; a row out of place would give an item another's name and text.
const PredefinedInfo& info(PredefinedItem item) {
    return kPredefined[static_cast<std::size_t>(item)];
}

const char* kind_name(MenuItem::Kind kind) {
    switch (kind) {
        case MenuItem::Kind::Normal: return "normal";
        case MenuItem::Kind::Check: return "check";
        case MenuItem::Kind::Icon: return "icon";
        case MenuItem::Kind::Separator: return "separator";
        case MenuItem::Kind::Submenu: return "submenu";
        case MenuItem::Kind::Predefined: return "predefined";
    }
    return "normal";
}

}  // namespace

// Splits the text at `+`, then reads the parts from left to right: modifiers first, one key last.
// Order and spelling are evened out, so `shift+ctrl+=` gives key Plus and label `Ctrl+Shift++`.
Result<MenuAccelerator> parse_accelerator(std::string_view text) {
    const auto fail = [&](const std::string& why) {
        return make_error("invalid accelerator `" + std::string(text) + "`: " + why);
    };
    if (text.empty() || text.size() > 64) return fail("expected modifiers and one key, as Ctrl+S");
    MenuAccelerator out;
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Runs one step past the end so that the last part is pushed too. `Ctrl++` splits into `Ctrl`
    // and `+`, while `Ctrl+` leaves an empty last part that is refused below.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        // "Ctrl++" names the plus key: a '+' right after a separator is a key.
        if (i == text.size() || (text[i] == '+' && i > start)) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    std::optional<std::string> key;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string part = ascii_lowercase(parts[i]);
        if (part.empty()) return fail("empty key or modifier");
        // Points at the flag this part sets, so one check covers repeats of every modifier:
        // `Ctrl+Cmd+S` is refused because both set `ctrl`.
        bool* modifier = nullptr;
        if (part == "ctrl" || part == "control" || part == "cmd" || part == "command" ||
            part == "cmdorctrl" || part == "commandorcontrol") {
            modifier = &out.ctrl;
        } else if (part == "shift") {
            modifier = &out.shift;
        } else if (part == "alt" || part == "option") {
            modifier = &out.alt;
        } else if (part == "super" || part == "meta") {
            modifier = &out.super;
        }
        if (modifier != nullptr) {
            if (i + 1 == parts.size()) return fail("no key after the modifiers");
            if (*modifier) return fail("modifier `" + std::string(parts[i]) + "` given twice");
            *modifier = true;
            continue;
        }
        // A part that is no modifier must be the last, so `S+Ctrl` and `Ctrl+A+B` fail here.
        if (i + 1 != parts.size()) return fail("`" + std::string(parts[i]) + "` is no modifier");
        key = part == "+" ? std::optional<std::string>("Plus") : key_name(part);
        if (!key) return fail("unknown key `" + std::string(parts[i]) + "`");
    }
    if (!key) return fail("no key");
    out.key = *key;
    if (out.ctrl) out.label += "Ctrl+";
    if (out.alt) out.label += "Alt+";
    if (out.shift) out.label += "Shift+";
    if (out.super) out.label += "Super+";
    out.label += out.key == "Plus" ? "+" : out.key == "Minus" ? "-" : out.key;
    return out;
}

Result<MenuAccelerator> parse_page_accelerator(std::string_view text) {
    auto parsed = parse_accelerator(text);
    if (!parsed) return parsed;
    const std::string& key = parsed->key;
    // Compares the stored key name, so `alt+esc` is refused like `Alt+Escape`. Further modifiers
    // make no difference: `Ctrl+Alt+Tab` is refused too.
    const bool window_key = parsed->alt && (key == "F4" || key == "Space" || key == "Tab" || key == "Escape");
    if (parsed->super || window_key) {
        return make_error("accelerator `" + std::string(text) +
                          "` belongs to the desktop: pages cannot claim Alt+F4, Alt+Space, Alt+Tab, "
                          "Alt+Esc or any Super combination");
    }
    return parsed;
}

// Fields that do not apply to a kind are left out, while an icon or accelerator that the kind
// allows but the item lacks appears as null.
nlohmann::json MenuItem::describe() const {
    nlohmann::json out = {{"kind", kind_name(kind)}, {"id", id}};
    if (kind == Kind::Separator) return out;
    out["text"] = text;
    out["enabled"] = enabled;
    if (kind == Kind::Check) out["checked"] = checked;
    if (kind == Kind::Predefined) out["item"] = predefined_name(predefined);
    if (kind == Kind::Submenu && submenu) out["rid"] = submenu->rid();
    if (kind == Kind::Icon) out["icon"] = icon_rid ? nlohmann::json(*icon_rid) : nlohmann::json(nullptr);
    if (kind == Kind::Normal || kind == Kind::Check || kind == Kind::Icon) {
        out["accelerator"] = accelerator_text ? nlohmann::json(*accelerator_text) : nlohmann::json(nullptr);
    }
    return out;
}

// Id `save`, text `Save` and accelerator `ctrl+s` weigh 256 + 4 + 4 + 6, plus 1 + 6 for key `S`
// and label `Ctrl+S`: 277. An icon's pixels count in full for each item that shows it, shared or
// not.
std::size_t MenuItem::weight() const {
    std::size_t bytes = kMenuItemOverhead + id.size() + text.size();
    if (accelerator_text) bytes += accelerator_text->size();
    if (accelerator) bytes += accelerator->key.size() + accelerator->label.size();
    if (icon) bytes += icon->pixels.size();
    return bytes;
}

std::size_t MenuResource::weight() const {
    std::size_t total = 0;
    for (const auto& item : items_) total += item.weight();
    return total;
}

// Leaves `command` and `children` to the caller, as they depend on the item's place in a whole
// menu. Separators and submenus return early and so carry no accelerator.
NativeMenuItem MenuItem::native() const {
    NativeMenuItem out;
    out.text = text;
    out.enabled = enabled;
    switch (kind) {
        case Kind::Separator:
            out.kind = NativeMenuItem::Kind::Separator;
            return out;
        case Kind::Submenu:
            out.kind = NativeMenuItem::Kind::Submenu;
            return out;
        case Kind::Check:
            out.kind = NativeMenuItem::Kind::Check;
            out.checked = checked;
            break;
        case Kind::Icon:
            out.icon = icon;
            break;
        case Kind::Predefined: {
            const auto& known = info(predefined);
            if (!known.accelerator.empty()) {
                auto shown = parse_accelerator(known.accelerator);
                if (shown) out.accelerator = std::move(*shown);
            }
            out.claims_accelerator = known.claims;
            break;
        }
        case Kind::Normal:
            break;
    }
    // An accelerator set on the item itself wins over the one from the table.
    if (accelerator) out.accelerator = accelerator;
    return out;
}

// The pointer goes straight into `items_`, so it lasts only until the next insertion or removal in
// this menu.
Result<MenuItem*> MenuResource::find(std::string_view id) {
    for (auto& item : items_) {
        if (item.id == id) return &item;
    }
    return make_error("item `" + std::string(id) + "` not found in menu " + std::to_string(rid_));
}

std::shared_ptr<MenuResource> MenuResource::root() {
    auto current = shared_from_this();
    while (auto up = current->parent()) current = std::move(up);
    return current;
}

bool MenuResource::contains(const MenuResource& other) const {
    // Walks up from `other`: parents are single and never form a cycle.
    for (const MenuResource* at = &other; at != nullptr;) {
        if (at == this) return true;
        auto up = at->parent_.lock();
        at = up.get();
    }
    return false;
}

std::size_t MenuResource::height() const {
    std::size_t below = 0;
    for (const auto& item : items_) {
        if (item.submenu) below = std::max(below, item.submenu->height());
    }
    return below + 1;
}

// The item that opens a submenu counts as well as the items inside it: two items, one of them
// opening a menu of three, make 5.
std::size_t MenuResource::tree_size() const {
    std::size_t total = items_.size();
    for (const auto& item : items_) {
        if (item.submenu) total += item.submenu->tree_size();
    }
    return total;
}

// A parent that no longer exists ends the walk, so its former submenu counts as a top menu, at
// level 1.
std::size_t MenuResource::depth() const {
    std::size_t levels = 1;
    for (auto up = parent_.lock(); up; up = up->parent_.lock()) ++levels;
    return levels;
}

Result<void> MenuResource::insert(std::size_t position, std::vector<MenuItem> added) {
    const std::string menu = "menu " + std::to_string(rid_);
    if (position > items_.size()) {
        return make_error("position " + std::to_string(position) + " is out of range: " + menu +
                          " has " + std::to_string(items_.size()) + " items");
    }
    if (items_.size() + added.size() > kMaxMenuItems) {
        return make_error(menu + " would have more than " + std::to_string(kMaxMenuItems) + " items");
    }
    // Holds present and newly given ids alike, so it catches a repeat within `added` as well as a
    // clash with the menu, and later keeps generated ids off both.
    std::set<std::string, std::less<>> ids;
    for (const auto& item : items_) ids.insert(item.id);
    for (const auto& item : added) {
        if (item.id.empty()) continue;
        if (!ids.insert(item.id).second) {
            return make_error("item id `" + item.id + "` is already used in " + menu);
        }
    }
    std::size_t tree_growth = added.size();
    std::size_t deepest = 0;
    std::set<const MenuResource*> submenus;
    for (auto& item : added) {
        if (!item.submenu) continue;
        const MenuResource& sub = *item.submenu;
        // True when the submenu is this menu or stands above it; linking it below would close a
        // loop, and the walks over the tree would not end.
        if (sub.contains(*this)) {
            return make_error(&sub == this ? menu + " cannot be its own submenu"
                                           : "menu " + std::to_string(sub.rid()) + " holds " + menu +
                                                 ": it cannot become its submenu");
        }
        // `parent_` is set only after all checks, so the set is what catches one menu given twice
        // in the same call.
        if (!sub.parent_.expired() || !submenus.insert(&sub).second) {
            return make_error("menu " + std::to_string(sub.rid()) +
                              " is already a submenu; remove it there first");
        }
        tree_growth += sub.tree_size();
        deepest = std::max(deepest, sub.height());
    }
    // The bound holds for the whole tree, so it is measured from the top menu even when the
    // insertion is far below it.
    auto top = root();
    if (top->tree_size() + tree_growth > kMaxMenuTreeItems) {
        return make_error(menu + " and its submenus would hold more than " +
                          std::to_string(kMaxMenuTreeItems) + " items");
    }
    // With a bound of 6, a menu at level 3 can take a submenu of height 3 but not of height 4.
    // Plain items add no level, so they skip the check.
    if (deepest > 0) {
        // Deepest point of the whole tree: this menu's own level plus the
        // new submenu's levels.
        if (depth() + deepest > kMaxMenuDepth) {
            return make_error("submenus nested more than " + std::to_string(kMaxMenuDepth) +
                              " levels deep");
        }
    }
    for (auto& item : added) {
        if (item.id.empty()) {
            // The counter only goes up, so it does not hand out a removed item's number again.
            // Numbers already taken are skipped: with `item-1` in use, a new menu starts at
            // `item-2`.
            do {
                item.id = "item-" + std::to_string(next_generated_++);
            } while (ids.contains(item.id));
            ids.insert(item.id);
        }
        if (item.submenu) item.submenu->parent_ = weak_from_this();
    }
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(position),
                  std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    return {};
}

Result<MenuItem> MenuResource::remove_at(std::size_t position) {
    if (position >= items_.size()) {
        return make_error("position " + std::to_string(position) + " is out of range: menu " +
                          std::to_string(rid_) + " has " + std::to_string(items_.size()) + " items");
    }
    MenuItem item = std::move(items_[position]);
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(position));
    // Without this the menu would still count as a submenu here, and `insert` would refuse to put
    // it anywhere else.
    if (item.submenu) item.submenu->parent_.reset();
    return item;
}

Result<MenuItem> MenuResource::remove(std::string_view id) {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].id == id) return remove_at(i);
    }
    return make_error("item `" + std::string(id) + "` not found in menu " + std::to_string(rid_));
}

// Numbers run depth first in item order: for A, a submenu with B and C, then D, starting at 1,
// they are A 1, B 2, C 3, D 4. `bind` is called in that order without gaps, so a caller can keep
// its bindings in a plain list and index it by the number less the start. Separators and submenu
// items get no number.
NativeMenu MenuResource::snapshot(
    std::uint32_t& next_command,
    const std::function<void(std::uint32_t, MenuResource&, const MenuItem&)>& bind) {
    NativeMenu out;
    out.items.reserve(items_.size());
    for (const auto& item : items_) {
        NativeMenuItem native = item.native();
        if (item.kind == MenuItem::Kind::Submenu) {
            native.children = item.submenu->snapshot(next_command, bind).items;
        } else if (item.kind != MenuItem::Kind::Separator) {
            native.command = next_command++;
            bind(native.command, *this, item);
        }
        out.items.push_back(std::move(native));
    }
    return out;
}

// `accelerator` stays unset, as `native` takes the shown one from the table. A `text` that is
// given but empty is kept as empty.
MenuItem make_predefined(PredefinedItem item, std::optional<std::string> text) {
    MenuItem out;
    out.kind = MenuItem::Kind::Predefined;
    out.predefined = item;
    out.text = text ? std::move(*text) : std::string(info(item).text);
    return out;
}

// Fullscreen, CloseWindow and Quit fall to None, which sends the router to its own handling of
// them.
MenuAction backend_action(PredefinedItem item) {
    switch (item) {
        case PredefinedItem::Cut: return MenuAction::Cut;
        case PredefinedItem::Copy: return MenuAction::Copy;
        case PredefinedItem::Paste: return MenuAction::Paste;
        case PredefinedItem::SelectAll: return MenuAction::SelectAll;
        case PredefinedItem::Undo: return MenuAction::Undo;
        case PredefinedItem::Redo: return MenuAction::Redo;
        case PredefinedItem::Minimize: return MenuAction::Minimize;
        case PredefinedItem::Maximize: return MenuAction::Maximize;
        default: return MenuAction::None;
    }
}

std::string_view predefined_name(PredefinedItem item) { return info(item).name; }

std::optional<PredefinedItem> predefined_from_name(std::string_view name) {
    for (const auto& known : kPredefined) {
        if (known.name == name) return known.item;
    }
    return std::nullopt;
}

}  // namespace veloria::host
