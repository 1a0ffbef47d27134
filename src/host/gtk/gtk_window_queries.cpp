// What pages may ask of the game window on GTK, and the window changes they
// hear about. Every answer is read from GTK and GDK when asked, so a window
// manager's maximize or move shows at once.
#include "host/gtk/callback_guard.hpp"
#include "host/gtk/gtk_platform.hpp"
#include "host/gtk/gtk_window.hpp"

namespace veloria::host::gtk {
namespace {

// A widget has no GdkWindow until it is realized. No flags are returned then, so the window counts
// as neither maximized, minimized nor fullscreen.
GdkWindowState native_state(GtkWidget* window) {
    GdkWindow* native = gtk_widget_get_window(window);
    return native != nullptr ? gdk_window_get_state(native) : GdkWindowState{};
}

}  // namespace

// Combines two sources: the flags GDK holds from the window manager, and the settings and widget
// state GTK holds itself. A destroyed window gives a default WindowState.
WindowState GtkGameWindow::state() const {
    WindowState out;
    if (!alive_) return out;
    GtkWidget* widget = window_.get();
    GtkWindow* window = GTK_WINDOW(widget);
    const GdkWindowState flags = native_state(widget);
    out.maximized = (flags & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    out.minimized = (flags & GDK_WINDOW_STATE_ICONIFIED) != 0;
    out.focused = gtk_window_is_active(window) != FALSE;
    // A fullscreen window shows no frame, whatever its setting.
    out.decorated = gtk_window_get_decorated(window) && (flags & GDK_WINDOW_STATE_FULLSCREEN) == 0;
    out.resizable = gtk_window_get_resizable(window) != FALSE;
    out.enabled = gtk_widget_is_sensitive(widget) != FALSE;
    // The window manager offers maximize for a resizable normal window and
    // minimize for any normal window.
    const bool normal = gtk_window_get_type_hint(window) == GDK_WINDOW_TYPE_HINT_NORMAL;
    out.maximizable = normal && out.resizable;
    out.minimizable = normal;
    out.closable = gtk_window_get_deletable(window) != FALSE;
    out.visible = gtk_widget_get_visible(widget) != FALSE;
    out.always_on_top = (flags & GDK_WINDOW_STATE_ABOVE) != 0;
    return out;
}

// Gives the content box and the frame around it in physical pixels, both multiplied by the
// window's scale. At scale 2, content at (100, 50) of 800 by 600 becomes (200, 100) of 1600 by
// 1200. A window that is destroyed or not yet realized gives a default WindowGeometry.
WindowGeometry GtkGameWindow::geometry() const {
    WindowGeometry out;
    GdkWindow* native = alive_ ? gtk_widget_get_window(window_.get()) : nullptr;
    if (native == nullptr) return out;
    const int scale = gdk_window_get_scale_factor(native);
    int x = 0;
    int y = 0;
    gdk_window_get_origin(native, &x, &y);
    out.inner = {{x * scale, y * scale},
                 {gdk_window_get_width(native) * scale, gdk_window_get_height(native) * scale}};
    GdkRectangle frame{};
    gdk_window_get_frame_extents(native, &frame);
    out.outer = {{frame.x * scale, frame.y * scale}, {frame.width * scale, frame.height * scale}};
    out.scale_factor = scale;
    return out;
}

// A window that is gone and one without a title both give an empty string.
std::string GtkGameWindow::title() const {
    const char* title = alive_ ? gtk_window_get_title(GTK_WINDOW(window_.get())) : nullptr;
    return title != nullptr ? title : "";
}

std::optional<MonitorInfo> GtkGameWindow::current_monitor() const {
    GdkWindow* native = alive_ ? gtk_widget_get_window(window_.get()) : nullptr;
    if (native == nullptr) return std::nullopt;
    GdkDisplay* display = gdk_window_get_display(native);
    GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, native);
    if (monitor == nullptr) return std::nullopt;
    const int count = gdk_display_get_n_monitors(display);
    // GDK has no call from a monitor to its index, so the list is searched by pointer. The index
    // matters for a monitor without a model name: index 1 is shown as "Monitor 2". If the monitor
    // is not in the list, index ends equal to count, one past the last.
    int index = 0;
    while (index < count && gdk_display_get_monitor(display, index) != monitor) ++index;
    return monitor_info(monitor, index);
}

// The position is relative to the window, not to the screen: the view's own corner (0, 0) is
// translated into window coordinates. Under a menu bar 30 logical pixels high at scale 2, y
// becomes 60.
std::optional<ScreenRect> GtkGameWindow::webview_bounds() const {
    if (!alive_ || view_ == nullptr) return std::nullopt;
    GtkWidget* view = GTK_WIDGET(view_);
    const int scale = gtk_widget_get_scale_factor(view);
    int x = 0;
    int y = 0;
    gtk_widget_translate_coordinates(view, window_.get(), 0, 0, &x, &y);
    return ScreenRect{{x * scale, y * scale},
                      {gtk_widget_get_allocated_width(view) * scale,
                       gtk_widget_get_allocated_height(view) * scale}};
}

Result<void> GtkGameWindow::set_maximized(bool on) {
    if (!alive_) return make_error("the window is gone");
    // The window manager answers later; is_maximized reads its answer.
    if (on) {
        gtk_window_maximize(GTK_WINDOW(window_.get()));
    } else {
        gtk_window_unmaximize(GTK_WINDOW(window_.get()));
    }
    return {};
}

// Connected apart from window_signals_, but cleared at the same points in the destructor and
// on_destroyed().
void GtkGameWindow::connect_change_signals() {
    GtkWidget* w = window_.get();
    change_signals_.emplace_back(
        w, g_signal_connect(w, "configure-event", G_CALLBACK(on_configure), this));
    change_signals_.emplace_back(
        w, g_signal_connect(w, "notify::is-active", G_CALLBACK(on_active_changed), this));
    change_signals_.emplace_back(
        w, g_signal_connect(w, "notify::scale-factor", G_CALLBACK(on_scale_changed), this));
    // The settings object is shared and outlives the window, so these connections would call into
    // a dead object if they were not cut with the window. Both properties are watched because
    // theme_is_dark() depends on both.
    if (GtkSettings* settings = gtk_settings_get_default()) {
        for (const char* name :
             {"notify::gtk-application-prefer-dark-theme", "notify::gtk-theme-name"}) {
            change_signals_.emplace_back(
                settings, g_signal_connect(settings, name, G_CALLBACK(on_theme_changed), this));
        }
    }
}

gboolean GtkGameWindow::on_configure(GtkWidget*, GdkEventConfigure*, gpointer data) {
    auto* self = static_cast<GtkGameWindow*>(data);
    guarded("window configure", [&] {
        // The core sends only what changed, at most once a frame.
        const WindowGeometry now = self->geometry();
        // The size is that of the content while the position is that of the frame, so the two do
        // not describe one rectangle.
        self->sink_.window_resized(self->label_, now.inner.size);
        self->sink_.window_moved(self->label_, now.outer.position);
    });
    return FALSE;
}

void GtkGameWindow::on_active_changed(GObject*, GParamSpec*, gpointer data) {
    auto* self = static_cast<GtkGameWindow*>(data);
    guarded("window focus", [&] {
        self->sink_.window_focus_changed(self->label_,
                                         gtk_window_is_active(GTK_WINDOW(self->window_.get())));
    });
}

// The size is sent along because it is physical: a window of 800 by 600 logical pixels goes from
// 800 by 600 to 1600 by 1200 when the scale goes from 1 to 2.
void GtkGameWindow::on_scale_changed(GObject*, GParamSpec*, gpointer data) {
    auto* self = static_cast<GtkGameWindow*>(data);
    guarded("window scale", [&] {
        const WindowGeometry now = self->geometry();
        self->sink_.window_scale_changed(self->label_, now.scale_factor, now.inner.size);
    });
}

void GtkGameWindow::on_theme_changed(GObject*, GParamSpec*, gpointer data) {
    auto* self = static_cast<GtkGameWindow*>(data);
    guarded("theme change", [&] {
        // GtkPlatform keeps no state, so a temporary one will do. A theme switch that changes both
        // settings arrives here twice, and each time the theme is worked out anew from their
        // current values.
        self->sink_.theme_changed(self->label_, GtkPlatform().theme());
    });
}

}  // namespace veloria::host::gtk
