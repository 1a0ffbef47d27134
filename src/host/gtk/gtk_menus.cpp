/*
 * Builds GTK menus from the core's menu descriptions and reports picks back by command number.
 * Builder makes the widgets for both the bar and popups; for the bar it also binds accelerator
 * keys and records the widgets, so update_bar_item can change them without a rebuild. A click or a
 * bound key ends in report, which calls the picked hook. The bar is replaced as a whole by
 * set_menu_bar, while a popup stays allocated after it closes, until the next one or the
 * destructor. Edit actions bypass the hooks and go straight to the web view.
 */
#include "host/gtk/gtk_menus.hpp"

#include <array>
#include <string>

#include "host/gtk/callback_guard.hpp"
#include "host/gtk/pixbuf_decoder.hpp"

namespace veloria::host::gtk {
namespace {

constexpr int kIconSize = 16;

struct NamedKeyval {
    const char* key;
    guint keyval;
};

constexpr std::array<NamedKeyval, 19> kKeyvals = {{
    {"Enter", GDK_KEY_Return}, {"Tab", GDK_KEY_Tab}, {"Space", GDK_KEY_space},
    {"Escape", GDK_KEY_Escape}, {"Backspace", GDK_KEY_BackSpace}, {"Delete", GDK_KEY_Delete},
    {"Insert", GDK_KEY_Insert}, {"Home", GDK_KEY_Home}, {"End", GDK_KEY_End},
    {"PageUp", GDK_KEY_Page_Up}, {"PageDown", GDK_KEY_Page_Down}, {"Up", GDK_KEY_Up},
    {"Down", GDK_KEY_Down}, {"Left", GDK_KEY_Left}, {"Right", GDK_KEY_Right},
    {"Plus", GDK_KEY_plus}, {"Minus", GDK_KEY_minus}, {"Comma", GDK_KEY_comma},
    {"Period", GDK_KEY_period},
}};

// Returns 0 for a key it does not know, which callers take as no accelerator. Letters give the
// lower-case keyval, "C" being GDK_KEY_a + 2 = GDK_KEY_c, since Shift travels separately in the
// modifiers.
guint keyval_of(const std::string& key) {
    if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') return GDK_KEY_a + (key[0] - 'A');
    if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') return GDK_KEY_0 + (key[0] - '0');
    // "F5" gives GDK_KEY_F1 + 4, which is GDK_KEY_F5. A lone "F" has already been taken as a
    // letter.
    if (key.size() >= 2 && key[0] == 'F') return GDK_KEY_F1 + (std::stoi(key.substr(1)) - 1);
    for (const auto& named : kKeyvals) {
        if (key == named.key) return named.keyval;
    }
    return 0;
}

GdkModifierType modifiers_of(const MenuAccelerator& accelerator) {
    int mods = 0;
    if (accelerator.ctrl) mods |= GDK_CONTROL_MASK;
    if (accelerator.shift) mods |= GDK_SHIFT_MASK;
    if (accelerator.alt) mods |= GDK_MOD1_MASK;
    if (accelerator.super) mods |= GDK_SUPER_MASK;
    return static_cast<GdkModifierType>(mods);
}

// "&File" marks F as the mnemonic, as on the other platform; "&&" is a
// literal '&' and a literal '_' must not become one.
std::string mnemonic_text(const std::string& text) {
    // GTK marks mnemonics with '_' and writes a literal one as "__", so "&Save_as" becomes
    // "_Save__as" and "A&&B" becomes "A&B".
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') {
                out += '&';
                ++i;
            } else {
                out += '_';
            }
        } else if (text[i] == '_') {
            out += "__";
        } else {
            out += text[i];
        }
    }
    return out;
}

// The caller owns the returned reference and must drop it. Null means that the conversion or the
// scaling failed, and callers then go on without a new picture.
GdkPixbuf* icon_pixbuf(const RgbaImage& icon) {
    GdkPixbuf* full = pixbuf_from(icon);
    if (!full) return nullptr;
    GdkPixbuf* scaled = gdk_pixbuf_scale_simple(full, kIconSize, kIconSize, GDK_INTERP_BILINEAR);
    g_object_unref(full);
    return scaled;
}

// Callback data for one connection. It points back to the GtkMenus, which must therefore destroy
// its menus before it goes away itself.
struct Pick {
    GtkMenus* menus;
    std::uint32_t command;
};

void free_pick(gpointer data, GClosure*) { delete static_cast<Pick*>(data); }

void on_activate(GtkMenuItem*, gpointer data) {
    auto* pick = static_cast<Pick*>(data);
    guarded("menu item", [&] { pick->menus->report(pick->command); });
}

// TRUE tells GTK that the key has been handled, so it looks no further for a taker.
gboolean on_accelerator(GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer data) {
    auto* pick = static_cast<Pick*>(data);
    guarded("menu accelerator", [&] { pick->menus->report(pick->command); });
    return TRUE;
}

class Builder {
public:
    // `bar`: the items are remembered for changes in place.
    Builder(GtkMenus& menus, GtkAccelGroup* accels, bool bar)
        : menus_(menus), accels_(accels), bar_(bar) {}

    // Calls make for each entry, and make calls back here for submenus, so the nesting of the
    // widgets follows that of the items.
    void fill(GtkMenuShell* shell, const std::vector<NativeMenuItem>& items) {
        for (const auto& item : items) gtk_menu_shell_append(shell, make(item));
    }

private:
    GtkWidget* make(const NativeMenuItem& item) {
        if (item.kind == NativeMenuItem::Kind::Separator) return gtk_separator_menu_item_new();
        const std::string text = mnemonic_text(item.text);
        GtkWidget* widget = nullptr;
        GtkWidget* label = nullptr;
        GtkWidget* image = nullptr;
        if (item.kind == NativeMenuItem::Kind::Check) {
            widget = gtk_check_menu_item_new_with_mnemonic(text.c_str());
            // Before the signal is connected: setting the state activates.
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), item.checked);
            // The child GTK creates for a mnemonic item is a GtkAccelLabel, so the key can be
            // shown on it further down.
            label = gtk_bin_get_child(GTK_BIN(widget));
        } else if (item.icon) {
            widget = gtk_menu_item_new();
            GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
            if (GdkPixbuf* pixbuf = icon_pixbuf(*item.icon)) {
                image = gtk_image_new_from_pixbuf(pixbuf);
                gtk_box_pack_start(GTK_BOX(box), image, FALSE, FALSE, 0);
                g_object_unref(pixbuf);
            }
            label = gtk_accel_label_new(text.c_str());
            // gtk_accel_label_new takes the text literally; without this the underscores from
            // mnemonic_text would show.
            gtk_label_set_use_underline(GTK_LABEL(label), TRUE);
            gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
            // GTK links the label to its item only in the items it builds itself; here the label
            // sits inside a box and is linked by hand.
            gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(label), widget);
            gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
            gtk_container_add(GTK_CONTAINER(widget), box);
        } else {
            widget = gtk_menu_item_new_with_mnemonic(text.c_str());
            label = gtk_bin_get_child(GTK_BIN(widget));
        }
        gtk_widget_set_sensitive(widget, item.enabled);
        // A submenu item returns early: it gets no command, no shown key and no entry in
        // bar_items_.
        if (item.kind == NativeMenuItem::Kind::Submenu) {
            GtkWidget* submenu = gtk_menu_new();
            fill(GTK_MENU_SHELL(submenu), item.children);
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), submenu);
            return widget;
        }
        const guint keyval = item.accelerator ? keyval_of(item.accelerator->key) : 0;
        if (keyval != 0 && label != nullptr && GTK_IS_ACCEL_LABEL(label)) {
            // This only draws the key beside the text and binds nothing, so popup items show their
            // keys too.
            gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), keyval, modifiers_of(*item.accelerator));
        }
        // Command 0 means there is nothing to report. Such an item is neither connected nor
        // remembered, and update_bar_item will not find it.
        if (item.command == 0) return widget;
        if (bar_) menus_.remember(item.command, GtkMenus::ShownItem{widget, label, image});
        g_signal_connect_data(widget, "activate", G_CALLBACK(on_activate),
                              new Pick{&menus_, item.command}, free_pick, GConnectFlags{});
        // Through the group, not the widget: the key acts while the bar is
        // hidden (fullscreen) as well.
        if (accels_ != nullptr && keyval != 0 && item.claims_accelerator && item.enabled) {
            // A second Pick, because the signal and the accelerator closure each free their own.
            // The group takes over the new closure, and free_pick runs when that is released.
            GClosure* closure = g_cclosure_new(G_CALLBACK(on_accelerator),
                                               new Pick{&menus_, item.command}, free_pick);
            gtk_accel_group_connect(accels_, keyval, modifiers_of(*item.accelerator),
                                    GTK_ACCEL_VISIBLE, closure);
        }
        return widget;
    }

    GtkMenus& menus_;
    GtkAccelGroup* accels_;
    bool bar_;
};

}  // namespace

GtkMenus::GtkMenus(GtkWindow* window, GtkBox* content, Hooks hooks)
    : window_(window), content_(content), hooks_(std::move(hooks)) {}

// The popup is destroyed explicitly: dropping the reference alone could leave its items alive with
// callbacks into this object. window_ must still exist if a bar is set, as drop_bar detaches the
// accelerator group from it.
GtkMenus::~GtkMenus() {
    drop_bar();
    if (popup_) gtk_widget_destroy(popup_.get());
}

void GtkMenus::report(std::uint32_t command) {
    if (hooks_.picked) hooks_.picked(command);
}

// bar_items_ goes first because it holds bare pointers to the bar's widgets. Without a bar this
// does nothing.
void GtkMenus::drop_bar() {
    bar_items_.clear();
    if (accels_) {
        gtk_window_remove_accel_group(window_, accels_.get());
        accels_.reset();
    }
    if (bar_) {
        GtkWidget* bar = bar_;
        // Cleared before the destroy, so that anything running during it sees no bar through bar()
        // instead of a dying widget.
        bar_ = nullptr;
        gtk_widget_destroy(bar);
    }
}

// An empty menu removes the bar. place_bar is called in either case, after bar_ has its new value,
// so the hook can read bar() and decide whether it shows.
Result<void> GtkMenus::set_menu_bar(std::optional<NativeMenu> menu) {
    drop_bar();
    if (menu) {
        accels_ = adopt(gtk_accel_group_new());
        gtk_window_add_accel_group(window_, accels_.get());
        GtkWidget* bar = gtk_menu_bar_new();
        Builder(*this, accels_.get(), true).fill(GTK_MENU_SHELL(bar), menu->items);
        gtk_box_pack_start(content_, bar, FALSE, FALSE, 0);
        // Packing appends after the web view; moving the bar to position 0 puts it on top.
        gtk_box_reorder_child(content_, bar, 0);
        gtk_widget_show_all(bar);
        bar_ = bar;
    }
    if (hooks_.place_bar) hooks_.place_bar();
    return {};
}

// popup_ stays set after the menu closes, so visibility decides, not the pointer.
bool GtkMenus::popup_showing() const {
    return popup_ && gtk_widget_get_visible(popup_.get());
}

Result<void> GtkMenus::update_bar_item(std::uint32_t command, const NativeMenuItem& item) {
    auto it = bar_items_.find(command);
    if (it == bar_items_.end()) return make_error("no such item in the bar");
    const ShownItem& shown = it->second;
    // An icon item is built around a box and a plain item is not, so an icon cannot appear or
    // vanish in place. Both cases are refused before any widget is touched, which leaves the old
    // item intact for a caller that rebuilds the bar.
    if (item.icon && shown.image == nullptr) return make_error("the item shows no icon yet");
    if (!item.icon && shown.image != nullptr) return make_error("the item's icon goes");
    if (shown.label != nullptr && GTK_IS_LABEL(shown.label)) {
        gtk_label_set_text_with_mnemonic(GTK_LABEL(shown.label), mnemonic_text(item.text).c_str());
    }
    gtk_widget_set_sensitive(shown.item, item.enabled);
    if (GTK_IS_CHECK_MENU_ITEM(shown.item)) {
        // Setting the state activates the item: that is no pick.
        g_signal_handlers_block_matched(shown.item, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                        reinterpret_cast<gpointer>(on_activate), nullptr);
        // The handler is found by its function, since no connection id is kept. Each block needs
        // its matching unblock, or later clicks would go unreported.
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(shown.item), item.checked);
        g_signal_handlers_unblock_matched(shown.item, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                          reinterpret_cast<gpointer>(on_activate), nullptr);
    }
    if (item.icon && shown.image != nullptr) {
        // If the new icon cannot be converted, the old picture stays and the update still
        // succeeds.
        if (GdkPixbuf* pixbuf = icon_pixbuf(*item.icon)) {
            gtk_image_set_from_pixbuf(GTK_IMAGE(shown.image), pixbuf);
            g_object_unref(pixbuf);
        }
    }
    return {};
}

Result<void> GtkMenus::popup_menu(NativeMenu menu, std::optional<LogicalPoint> at) {
    if (popup_showing()) return make_error("a context menu is already open");
    // The previous popup has closed but is still held; destroying it releases its items and their
    // Picks.
    if (popup_) {
        gtk_widget_destroy(popup_.get());
        popup_.reset();
    }
    GtkWidget* popup = gtk_menu_new();
    // retain adds popup_'s reference beside the floating one. g_object_ref_sink then makes the
    // floating one an ordinary reference without raising the count, so the unref leaves popup_
    // holding its own.
    popup_ = retain(popup);
    g_object_ref_sink(popup);
    g_object_unref(popup);  // the floating reference, now ours through popup_
    Builder(*this, nullptr, false).fill(GTK_MENU_SHELL(popup), menu.items);
    // For a GtkMenu this shows the items but not the menu itself, so popup_showing remains false
    // until one of the popup calls below.
    gtk_widget_show_all(popup);
    GtkWidget* anchor = anchor_ ? anchor_ : GTK_WIDGET(window_);
    gtk_menu_attach_to_widget(GTK_MENU(popup), anchor, nullptr);
    GdkWindow* surface = gtk_widget_get_window(anchor);
    // A widget has no GdkWindow before it is realized. The unshown menu stays in popup_ and is
    // cleared away by the next call.
    if (surface == nullptr) return make_error("the window is not shown");
    // The page's call is no input event of GTK's: the menu is given one of
    // its own, so it knows its pointer and can take the grab.
    GdkEvent* trigger = gdk_event_new(GDK_BUTTON_PRESS);
    // The event owns a reference to its window and gdk_event_free releases it, hence the extra one
    // taken here.
    trigger->button.window = GDK_WINDOW(g_object_ref(surface));
    trigger->button.time = GDK_CURRENT_TIME;
    trigger->button.button = 3;
    gdk_event_set_device(trigger,
                         gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(surface))));
    if (at) {
        // With the anchor allocated at 0,24 a point of 10,5 gives a 1 by 1 rectangle at 10,29, and
        // the menu's top left corner is placed there.
        GtkAllocation box{};
        gtk_widget_get_allocation(anchor, &box);
        // Allocations count from the GdkWindow the anchor draws on, which
        // may be the window's own.
        const GdkRectangle rect{box.x + static_cast<int>(at->x), box.y + static_cast<int>(at->y), 1, 1};
        gtk_menu_popup_at_rect(GTK_MENU(popup), surface, &rect, GDK_GRAVITY_NORTH_WEST,
                               GDK_GRAVITY_NORTH_WEST, trigger);
    } else {
        gtk_menu_popup_at_pointer(GTK_MENU(popup), trigger);
    }
    gdk_event_free(trigger);
    return {};
}

// Edit actions fall out of the switch with a command name set; minimize and maximize go to the
// window's hook and return.
void GtkMenus::perform(MenuAction action) {
    const char* command = nullptr;
    switch (action) {
        case MenuAction::Cut: command = WEBKIT_EDITING_COMMAND_CUT; break;
        case MenuAction::Copy: command = WEBKIT_EDITING_COMMAND_COPY; break;
        case MenuAction::Paste: command = WEBKIT_EDITING_COMMAND_PASTE; break;
        case MenuAction::SelectAll: command = WEBKIT_EDITING_COMMAND_SELECT_ALL; break;
        case MenuAction::Undo: command = WEBKIT_EDITING_COMMAND_UNDO; break;
        case MenuAction::Redo: command = WEBKIT_EDITING_COMMAND_REDO; break;
        case MenuAction::Minimize:
        case MenuAction::Maximize:
            if (hooks_.window_action) hooks_.window_action(action);
            return;
        case MenuAction::None: return;
    }
    // view_ is null once the web view is gone, and the edit action is then dropped silently.
    if (view_ != nullptr && command != nullptr) webkit_web_view_execute_editing_command(view_, command);
}

}  // namespace veloria::host::gtk
