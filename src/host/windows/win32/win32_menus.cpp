/*
 * Builds native menus from the item lists, shows them as a window's bar or as a context menu, and
 * carries out their actions. fill makes the menu tree while collect_accelerators gathers the keys
 * the bar claims. Picks and claimed keys both reach the window as WM_COMMAND with the item's
 * command. A context menu is first stored and announced with a posted message, and
 * show_pending_popup then runs its modal loop. Menus only refer to their icons, so the bitmaps are
 * kept alongside for as long as the menu may draw them.
 */
#include "host/windows/win32/win32_menus.hpp"

#include <array>
#include <string>

#include "host/windows/win32/dpi.hpp"
#include "host/windows/win32/wide_text.hpp"
#include "host/windows/win32/win32_error.hpp"
#include "host/windows/win32/window_placement.hpp"

namespace veloria::host::win32 {
namespace {

struct NamedVirtualKey {
    const char* key;
    WORD vk;
};

// The size has to match the entries: a spare slot would hold a null name, which the comparison in
// virtual_key cannot take.
constexpr std::array<NamedVirtualKey, 19> kVirtualKeys = {{
    {"Enter", VK_RETURN}, {"Tab", VK_TAB}, {"Space", VK_SPACE}, {"Escape", VK_ESCAPE},
    {"Backspace", VK_BACK}, {"Delete", VK_DELETE}, {"Insert", VK_INSERT}, {"Home", VK_HOME},
    {"End", VK_END}, {"PageUp", VK_PRIOR}, {"PageDown", VK_NEXT}, {"Up", VK_UP},
    {"Down", VK_DOWN}, {"Left", VK_LEFT}, {"Right", VK_RIGHT}, {"Plus", VK_OEM_PLUS},
    {"Minus", VK_OEM_MINUS}, {"Comma", VK_OEM_COMMA}, {"Period", VK_OEM_PERIOD},
}};

std::optional<WORD> virtual_key(const std::string& key) {
    // Virtual keys of capital letters and digits equal their ASCII codes. A lower-case letter
    // finds no match.
    if (key.size() == 1 && ((key[0] >= 'A' && key[0] <= 'Z') || (key[0] >= '0' && key[0] <= '9'))) {
        return static_cast<WORD>(key[0]);
    }
    // "F5" gives VK_F1 + 5 - 1, which is VK_F5. What follows the F must be a number, since
    // std::stoi throws on other text.
    if (key.size() >= 2 && key[0] == 'F') {
        const int number = std::stoi(key.substr(1));
        return static_cast<WORD>(VK_F1 + number - 1);
    }
    for (const auto& named : kVirtualKeys) {
        if (key == named.key) return named.vk;
    }
    return std::nullopt;
}

// The item's icon at the small-icon size, premultiplied as menus draw it.
UniqueBitmap menu_bitmap(const RgbaImage& image) {
    // The sampling below trusts width and height, so the pixel count must agree with them. An
    // empty bitmap leaves the item without an icon.
    if (image.width == 0 || image.height == 0 ||
        image.pixels.size() != std::size_t{image.width} * image.height * 4) {
        return {};
    }
    const int size = ::GetSystemMetrics(SM_CXSMICON) > 0 ? ::GetSystemMetrics(SM_CXSMICON) : 16;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size;
    // A negative height stores the top row first, the same order as the source image.
    info.bmiHeader.biHeight = -size;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    UniqueBitmap bitmap(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || bits == nullptr) return {};
    auto* out = static_cast<std::uint8_t*>(bits);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Nearest pixel: from 32 to 16 wide, column 15 reads column 30. Since x is below size,
            // the result stays below the width.
            const std::size_t sx = std::size_t(x) * image.width / size;
            const std::size_t sy = std::size_t(y) * image.height / size;
            const std::uint8_t* in = &image.pixels[(sy * image.width + sx) * 4];
            std::uint8_t* px = &out[(std::size_t(y) * size + x) * 4];
            const unsigned alpha = in[3];
            // The bitmap wants blue first and colours scaled by alpha: red 200 at alpha 128 is
            // stored as 200 * 128 / 255 = 100.
            px[0] = static_cast<std::uint8_t>(in[2] * alpha / 255);
            px[1] = static_cast<std::uint8_t>(in[1] * alpha / 255);
            px[2] = static_cast<std::uint8_t>(in[0] * alpha / 255);
            px[3] = static_cast<std::uint8_t>(alpha);
        }
    }
    return bitmap;
}

// Adds the items in order and calls itself for submenus. The icons of all levels go into the one
// bitmaps list, which has to outlive the menu. On an error the menu is left partly filled, for the
// caller to discard.
Result<void> fill(HMENU menu, const std::vector<NativeMenuItem>& items,
                  std::vector<UniqueBitmap>& bitmaps) {
    UINT position = 0;
    for (const auto& item : items) {
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        // Declared outside the branch because info points into it until the item is inserted.
        std::wstring text;
        UniqueMenu submenu;
        if (item.kind == NativeMenuItem::Kind::Separator) {
            info.fMask = MIIM_FTYPE;
            info.fType = MFT_SEPARATOR;
        } else {
            text = widen(item.text);
            // The tab puts the key's label in the menu's right-hand column.
            if (item.accelerator) text += L"\t" + widen(item.accelerator->label);
            info.fMask = MIIM_STRING | MIIM_STATE | MIIM_ID | MIIM_FTYPE;
            info.fType = MFT_STRING;
            info.dwTypeData = text.data();
            info.wID = item.command;
            info.fState = (item.enabled ? MFS_ENABLED : MFS_DISABLED) |
                          (item.checked ? MFS_CHECKED : MFS_UNCHECKED);
            if (item.kind == NativeMenuItem::Kind::Submenu) {
                submenu.reset(::CreatePopupMenu());
                if (!submenu) return os_error("cannot create a submenu");
                // Filled before it is attached. Until the insertion below succeeds the submenu is
                // still owned here, so an early return frees it.
                if (auto filled = fill(submenu.get(), item.children, bitmaps); !filled) return filled;
                info.fMask |= MIIM_SUBMENU;
                info.hSubMenu = submenu.get();
            }
            if (item.icon) {
                if (UniqueBitmap bitmap = menu_bitmap(*item.icon)) {
                    info.fMask |= MIIM_BITMAP;
                    info.hbmpItem = bitmap.get();
                    // Moving the owner leaves the handle the same, so the value already in info
                    // still holds.
                    bitmaps.push_back(std::move(bitmap));
                }
            }
        }
        if (!::InsertMenuItemW(menu, position++, TRUE, &info)) {
            return os_error("cannot add a menu item");
        }
        submenu.release();  // the parent menu owns it now
    }
    return {};
}

// Flattens the tree into the keys the bar really takes. A disabled submenu drops out with all it
// contains. Commands must lie between 1 and 0xFFFF, because the table stores them in 16 bits.
void collect_accelerators(const std::vector<NativeMenuItem>& items, std::vector<ACCEL>& out) {
    for (const auto& item : items) {
        if (item.kind == NativeMenuItem::Kind::Submenu) {
            if (item.enabled) collect_accelerators(item.children, out);
            continue;
        }
        // Super has no place in an accelerator table: such keys stay shown only.
        if (!item.accelerator || !item.claims_accelerator || !item.enabled || item.command == 0 ||
            item.command > 0xFFFF || item.accelerator->super) {
            continue;
        }
        auto vk = virtual_key(item.accelerator->key);
        if (!vk) continue;
        ACCEL accel{};
        // FVIRTKEY has the key compared as a virtual key, not as a character. Ctrl+Shift+S becomes
        // FVIRTKEY, FCONTROL and FSHIFT with the key S.
        accel.fVirt = FVIRTKEY | (item.accelerator->ctrl ? FCONTROL : 0) |
                      (item.accelerator->shift ? FSHIFT : 0) | (item.accelerator->alt ? FALT : 0);
        accel.key = *vk;
        accel.cmd = static_cast<WORD>(item.command);
        out.push_back(accel);
    }
}

// Presses Control and the key, then releases them in reverse order. One SendInput call keeps the
// four events together, with no other input between them. They go to whatever has the keyboard
// focus.
void send_chord(WORD key) {
    std::array<INPUT, 4> inputs{};
    for (auto& input : inputs) input.type = INPUT_KEYBOARD;
    inputs[0].ki.wVk = VK_CONTROL;
    inputs[1].ki.wVk = key;
    inputs[2].ki.wVk = key;
    inputs[2].ki.dwFlags = KEYEVENTF_KEYUP;
    inputs[3].ki.wVk = VK_CONTROL;
    inputs[3].ki.dwFlags = KEYEVENTF_KEYUP;
    ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

}  // namespace

// The result holds the menu together with its bitmaps; keep both for as long as the menu is in
// use. A failure part-way returns the error and frees what was built.
Result<BuiltMenu> build_native_menu(const std::vector<NativeMenuItem>& items, bool bar) {
    BuiltMenu built;
    built.menu.reset(bar ? ::CreateMenu() : ::CreatePopupMenu());
    if (!built.menu) return os_error("cannot create a menu");
    if (auto filled = fill(built.menu.get(), items, built.bitmaps); !filled) return filled.error();
    return built;
}

// The new bar is built completely before a member changes, so a failure leaves the old bar and its
// keys working. Without a menu the bar and its keys are removed.
Result<void> Win32Menus::set_menu_bar(std::optional<NativeMenu> menu) {
    if (window_ == nullptr) return make_error("the window is gone");
    BuiltMenu next;
    UniqueAccelerators keys;
    std::vector<ACCEL> key_list;
    if (menu) {
        auto built = build_native_menu(menu->items, true);
        if (!built) return built.error();
        next = std::move(*built);
        collect_accelerators(menu->items, key_list);
        if (!key_list.empty())
            keys.reset(::CreateAcceleratorTableW(key_list.data(), static_cast<int>(key_list.size())));
    }
    // The window lets go of the old bar before it is destroyed.
    BuiltMenu old = std::move(bar_);
    // Icons set by update_bar_item belong to the old bar as well. Both locals last until the
    // function returns, after place_bar_ has run.
    auto old_bitmaps = std::move(item_bitmaps_);
    // A moved-from map has no guaranteed content, so it is emptied explicitly.
    item_bitmaps_.clear();
    bar_ = std::move(next);
    accelerators_ = std::move(keys);
    // The plain list is kept beside the table because post_accelerator compares keys itself, with
    // no MSG to translate.
    accelerator_keys_ = std::move(key_list);
    place_bar_();
    return {};
}

// True means that the command was queued, not that it has run. The 1 in the high word marks it as
// coming from a key, as TranslateAcceleratorW does.
bool Win32Menus::post_accelerator(UINT virtual_key, bool ctrl, bool shift, bool alt) {
    if (window_ == nullptr) return false;
    const BYTE modifiers = (ctrl ? FCONTROL : 0) | (shift ? FSHIFT : 0) | (alt ? FALT : 0);
    for (const ACCEL& accel : accelerator_keys_) {
        // Modifiers must match exactly: Ctrl+Shift+S does not trigger an item on Ctrl+S. The mask
        // leaves FVIRTKEY out of the comparison.
        if (accel.key != virtual_key || (accel.fVirt & (FCONTROL | FSHIFT | FALT)) != modifiers) continue;
        // Posted: the key arrives inside the engine's event, which must not
        // see its web view closed under it by the item's action.
        return ::PostMessageW(window_, WM_COMMAND, MAKEWPARAM(accel.cmd, 1), 0) != 0;
    }
    return false;
}

Result<void> Win32Menus::popup_menu(NativeMenu menu, std::optional<LogicalPoint> at) {
    if (window_ == nullptr) return make_error("the window is gone");
    if (popup_showing()) return make_error("a context menu is already open");
    // The menu's own loop must not run inside the page's call: it is shown
    // once the call has returned.
    pending_popup_ = PendingPopup{std::move(menu), at};
    // If the message cannot be posted, the stored request is dropped, as nothing would come to
    // show it.
    if (!::PostMessageW(window_, kShowPopupMessage, 0, 0)) {
        pending_popup_.reset();
        return os_error("cannot show the menu");
    }
    return {};
}

void Win32Menus::show_pending_popup() {
    if (!pending_popup_ || window_ == nullptr) return;
    // Taken out of the member first, so the request is used up even if building the menu fails.
    PendingPopup popup = std::move(*pending_popup_);
    pending_popup_.reset();
    auto built = build_native_menu(popup.menu.items, false);
    if (!built) return;
    // Watches this object's lifetime from the stack, since members cannot be read once the object
    // may be gone.
    const std::weak_ptr<bool> alive = alive_;
    POINT point{};
    if (popup.at) {
        // The position is in logical client coordinates; it is scaled to the window's DPI and then
        // moved to the screen. The cast drops fractions first, so 10.7 counts as 10.
        const unsigned dpi = dpi_for_window(window_);
        point.x = to_physical(static_cast<long>(popup.at->x), dpi);
        point.y = to_physical(static_cast<long>(popup.at->y), dpi);
        ::ClientToScreen(window_, &point);
    } else {
        ::GetCursorPos(&point);
    }
    // Without the foreground the menu would not close on a click elsewhere.
    ::SetForegroundWindow(window_);
    tracking_ = true;
    // TPM_RETURNCMD returns the picked command instead of sending WM_COMMAND, and 0 when nothing
    // was picked. The call does not return until the menu has closed.
    const UINT picked = static_cast<UINT>(
        ::TrackPopupMenuEx(built->menu.get(),
                           TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY,
                           point.x, point.y, window_, nullptr));
    // The modal loop dispatches posted work: a close served there may have
    // destroyed the window, and with it this object.
    if (alive.expired()) return;
    tracking_ = false;
    // The WM_NULL posted next gives the window a message to handle straight after the menu, so
    // that a menu opened soon after does not vanish at once.
    if (window_ == nullptr) return;
    ::PostMessageW(window_, WM_NULL, 0, 0);
    // Sent, not posted: the pick reaches the core before any other popup
    // can be asked for and renumber the picks.
    if (picked != 0) ::SendMessageW(window_, WM_COMMAND, MAKEWPARAM(picked, 0), 0);
}

// Changes the text, state and icon of one item without rebuilding the bar. The command itself and
// the accelerator table stay as they were, so a changed accelerator here alters only the label
// shown.
Result<void> Win32Menus::update_bar_item(std::uint32_t command, const NativeMenuItem& item) {
    if (window_ == nullptr || !bar_.menu) return make_error("no bar is shown");
    if (item.kind == NativeMenuItem::Kind::Submenu || item.kind == NativeMenuItem::Kind::Separator) {
        return make_error("only pickable items change in place");
    }
    std::wstring text = widen(item.text);
    if (item.accelerator) text += L"\t" + widen(item.accelerator->label);
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    // MIIM_BITMAP is set even when there is no icon: the null handle then removes the one shown
    // before.
    info.fMask = MIIM_STRING | MIIM_STATE | MIIM_BITMAP;
    info.dwTypeData = text.data();
    info.fState = (item.enabled ? MFS_ENABLED : MFS_DISABLED) |
                  (item.checked ? MFS_CHECKED : MFS_UNCHECKED);
    UniqueBitmap bitmap = item.icon ? menu_bitmap(*item.icon) : UniqueBitmap();
    info.hbmpItem = bitmap.get();
    // FALSE looks the item up by command, not by position, which also finds it inside submenus. On
    // failure the new bitmap is freed and the stored one stays.
    if (!::SetMenuItemInfoW(bar_.menu.get(), command, FALSE, &info)) {
        return os_error("cannot change a menu item");
    }
    // The item points at the new bitmap now; the one it showed before may go.
    item_bitmaps_[command] = std::move(bitmap);
    ::DrawMenuBar(window_);
    return {};
}

// Editing actions become key presses, while minimizing and maximizing are handed to the window
// through window_action_. With the window gone, nothing happens.
void Win32Menus::perform(MenuAction action) {
    if (window_ == nullptr) return;
    switch (action) {
        // The web view does its own editing on these keys; it has the focus
        // once the menu has closed.
        case MenuAction::Cut: return send_chord('X');
        case MenuAction::Copy: return send_chord('C');
        case MenuAction::Paste: return send_chord('V');
        case MenuAction::SelectAll: return send_chord('A');
        case MenuAction::Undo: return send_chord('Z');
        case MenuAction::Redo: return send_chord('Y');
        case MenuAction::Minimize:
        case MenuAction::Maximize:
            return window_action_(action);
        case MenuAction::None: return;
    }
}

}  // namespace veloria::host::win32
