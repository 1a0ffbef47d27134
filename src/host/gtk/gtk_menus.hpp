// Native menus of one game window on GTK: a GtkMenuBar above the web view,
// GtkMenu popups, and a GtkAccelGroup for the keys the bar claims.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "host/backend.hpp"
#include "host/gtk/gobject_ptr.hpp"

namespace veloria::host::gtk {

class GtkMenus final : public MenuSurface {
public:
    struct Hooks {
        std::function<void(std::uint32_t)> picked;     // a command was picked
        std::function<void()> place_bar;               // show or hide the bar as the window is
        std::function<void(MenuAction)> window_action;  // minimize or maximize
    };

    // `content` is the vertical box that holds the web view.
    GtkMenus(GtkWindow* window, GtkBox* content, Hooks hooks);
    GtkMenus(const GtkMenus&) = delete;
    GtkMenus& operator=(const GtkMenus&) = delete;
    ~GtkMenus() override;

    Result<void> set_menu_bar(std::optional<NativeMenu> menu) override;
    Result<void> popup_menu(NativeMenu menu, std::optional<LogicalPoint> at) override;
    bool popup_showing() const override;
    Result<void> update_bar_item(std::uint32_t command, const NativeMenuItem& item) override;
    void perform(MenuAction action) override;

    // The bar's widget, or null without a bar.
    GtkWidget* bar() const { return bar_; }
    // The web view edit actions go to; null once it is gone.
    void set_web_view(WebKitWebView* view) { view_ = view; }
    // Where popups open relative to: the web view's widget.
    void set_anchor(GtkWidget* anchor) { anchor_ = anchor; }

    void report(std::uint32_t command);

    // The widgets of one pickable bar item, for changes in place.
    struct ShownItem {
        GtkWidget* item = nullptr;
        GtkWidget* label = nullptr;
        GtkWidget* image = nullptr;  // icon items only
    };
    void remember(std::uint32_t command, ShownItem shown) { bar_items_[command] = shown; }

private:
    void drop_bar();

    GtkWindow* window_;
    GtkBox* content_;
    Hooks hooks_;
    WebKitWebView* view_ = nullptr;
    GtkWidget* anchor_ = nullptr;
    GtkWidget* bar_ = nullptr;          // owned by content_ while packed
    GObjectPtr<GtkAccelGroup> accels_;  // attached to window_ while set
    GObjectPtr<GtkWidget> popup_;       // the last popup, kept until the next
    std::map<std::uint32_t, ShownItem> bar_items_;  // widgets owned by bar_
};

}  // namespace veloria::host::gtk
