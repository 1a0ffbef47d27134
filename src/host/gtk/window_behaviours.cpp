/*
 * Connects a web view to its window: dragging the window at a script's request, the reload keys,
 * the scripts run at document start and the application's icons. For dragging, a script in the top
 * frame posts to a message handler that exists only in that script's own world, and the native
 * side answers by starting a move through the window manager. The two halves must use the same
 * content manager: one adds the script and registers the handler, the other takes the manager from
 * the view and listens for the message.
 */
#include "host/gtk/window_behaviours.hpp"

#include <memory>
#include <span>
#include <string>
#include <utility>

#include "host/gtk/callback_guard.hpp"
#include "host/gtk/gtk_scripts.hpp"
#include "host/gtk/icon_images.hpp"

namespace veloria::host::gtk {
namespace {

// The script and the handler must be set up under the same world name, or the script cannot see
// the handler; page scripts run in another world and do not see it.
constexpr const char* kDragWorld = "veloria-window-drag";
constexpr const char* kDragHandler = "veloriaWindowDrag";

// Owned by the signal connection made in connect_window_behaviours. The window is a plain pointer
// without a reference, so it must outlive that connection.
struct DragTarget {
    GtkWindow* window;
    std::function<bool()> movable;
};

void on_drag_message(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer data) {
    auto* target = static_cast<DragTarget*>(data);
    guarded("window drag", [&] {
        // Asked again for each message, as the answer may change while the view lives.
        if (!target->movable()) return;
        GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(target->window));
        // A widget has no GdkWindow until it is realized.
        if (window == nullptr) return;
        GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(window)));
        gint x = 0;
        gint y = 0;
        GdkModifierType buttons{};
        // Measured against the root window because the move below expects root coordinates. The
        // same call gives the buttons held at this moment.
        gdk_window_get_device_position(gdk_screen_get_root_window(gdk_window_get_screen(window)), pointer, &x,
                                       &y, &buttons);
        // The message comes after the press: a button already let go moves nothing.
        if ((buttons & GDK_BUTTON1_MASK) == 0) return;
        // Button 1 is the one tested above; the window manager follows it until it is let go.
        gtk_window_begin_move_drag(target->window, 1, x, y, gtk_get_current_event_time());
    });
}

// Runs after the page had the key: a press the page prevented never arrives.
gboolean on_unhandled_key(GtkWidget* widget, GdkEventKey* event, gpointer) {
    return guarded("reload key", [&]() -> gboolean {
        // Leaves out lock keys such as Caps Lock and Num Lock, which would otherwise make the
        // comparisons below fail.
        const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
        // With Shift held the key arrives as "R"; lowering it lets one comparison cover both
        // cases.
        const guint key = gdk_keyval_to_lower(event->keyval);
        // Ctrl and Shift are the only modifiers allowed, so Alt+F5 is left to others. Ctrl+R in
        // turn needs Ctrl and accepts only Shift beside it.
        const bool f5 = key == GDK_KEY_F5 && (modifiers & ~(GDK_CONTROL_MASK | GDK_SHIFT_MASK)) == 0;
        const bool ctrl_r = key == GDK_KEY_r && (modifiers & ~GDK_SHIFT_MASK) == GDK_CONTROL_MASK;
        if (!f5 && !ctrl_r) return FALSE;
        // With Ctrl or Shift added (F5) or Shift added (Ctrl+R) the cache is bypassed.
        const bool bypass = f5 ? modifiers != 0 : (modifiers & GDK_SHIFT_MASK) != 0;
        if (bypass)
            webkit_web_view_reload_bypass_cache(WEBKIT_WEB_VIEW(widget));
        else
            webkit_web_view_reload(WEBKIT_WEB_VIEW(widget));
        return TRUE;
    });
}

GObjectPtr<GdkPixbuf> decode_png(std::span<const unsigned char> bytes) {
    auto loader = adopt(gdk_pixbuf_loader_new_with_type("png", nullptr));
    if (!loader) return nullptr;
    const bool written = gdk_pixbuf_loader_write(loader.get(), bytes.data(), bytes.size(), nullptr) != FALSE;
    // The loader is closed even after a failed write, since it must not be released while still
    // open.
    const bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr) != FALSE;
    if (!written || !closed) return nullptr;
    // The loader owns the pixbuf and goes away on return, so the result needs a reference of its
    // own.
    return retain(gdk_pixbuf_loader_get_pixbuf(loader.get()));
}

}  // namespace

void add_document_scripts(WebKitUserContentManager* content, const std::vector<DocumentScript>& scripts) {
    // A script without a world name runs in the page's own world, a named one apart from the
    // page's variables. The null lists set no limit on the addresses it runs at.
    for (const DocumentScript& script : scripts) {
        // Every frame, as on the other engine: the main-frame mark is kept
        // by the core but not applied.
        WebKitUserScript* user_script =
            script.world.empty()
                ? webkit_user_script_new(script.source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)
                : webkit_user_script_new_for_world(
                      script.source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, script.world.c_str(), nullptr,
                      nullptr);
        webkit_user_content_manager_add_script(content, user_script);
        // The content manager holds its own reference to the script.
        webkit_user_script_unref(user_script);
    }
}

void add_window_drag_script(WebKitUserContentManager* content) {
    const std::string source(scripts::window_drag());
    WebKitUserScript* script =
        webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kDragWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    webkit_user_content_manager_register_script_message_handler_in_world(content, kDragHandler, kDragWorld);
}

std::vector<SignalConnection> connect_window_behaviours(GtkWindow* window, WebKitWebView* view,
                                                        std::function<bool()> movable) {
    std::vector<SignalConnection> connections;
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
    auto target = std::make_unique<DragTarget>(DragTarget{window, std::move(movable)});
    const std::string signal = std::string("script-message-received::") + kDragHandler;
    // The connection takes over the target: release() gives it up here, and the lambda deletes it
    // when the handler is disconnected or the content manager is destroyed.
    connections.emplace_back(content, g_signal_connect_data(content, signal.c_str(), G_CALLBACK(on_drag_message),
                                                            target.release(),
                                                            [](gpointer data, GClosure*) {
                                                                std::unique_ptr<DragTarget> owned(
                                                                    static_cast<DragTarget*>(data));
                                                            },
                                                            GConnectFlags{}));
    // Placed after the view's own handler, which ends the emission by returning TRUE, so this one
    // gets only the presses that the view passed on.
    connections.emplace_back(view, g_signal_connect_after(view, "key-press-event", G_CALLBACK(on_unhandled_key),
                                                          nullptr));
    return connections;
}

std::vector<GObjectPtr<GdkPixbuf>> application_icons() {
    std::vector<GObjectPtr<GdkPixbuf>> icons;
    for (const auto& image : icon_images()) {
        auto pixbuf = decode_png(image);
        // All or nothing: one image that fails to decode gives an empty list, so the caller never
        // gets a partial set.
        if (!pixbuf) return {};
        icons.push_back(std::move(pixbuf));
    }
    return icons;
}

}  // namespace veloria::host::gtk
