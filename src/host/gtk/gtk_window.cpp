/*
 * Runs one game window from its plan to its end: it builds the GTK window, puts a web view in a
 * box inside it, and passes what GTK and WebKit signal on to the sink under the window's label.
 * alive_ tells whether the GTK window still exists and view_ whether it still has a page; methods
 * test these first, as either can go before this object does. Teardown has two ways in, the
 * destructor and GTK's "destroy" signal, and both must cut the callbacks that hold a pointer to
 * this object.
 */
#include "host/gtk/gtk_window.hpp"

#include <glib/gstdio.h>

#include <cmath>

#include "host/gtk/callback_guard.hpp"
#include "host/gtk/gtk_backend.hpp"
#include "host/gtk/page_requests.hpp"
#include "host/gtk/pixbuf_decoder.hpp"
#include "host/gtk/window_behaviours.hpp"
#include "host/rules/frame_fit.hpp"

namespace veloria::host::gtk {
namespace {

// The work area of the primary monitor: the one that holds the point (0, 0).
GdkRectangle primary_work_area(GdkDisplay* display) {
    // Used as it stands when no monitor is found at (0, 0), so centring still has an area to work
    // with.
    GdkRectangle area{0, 0, 1280, 720};
    if (GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, 0, 0)) {
        gdk_monitor_get_workarea(monitor, &area);
    }
    return area;
}

}  // namespace

GtkGameWindow::GtkGameWindow(GtkBackend& backend, const WindowPlan& plan, HostSink& sink)
    : backend_(backend), sink_(sink), label_(plan.label) {}

Result<std::unique_ptr<GtkGameWindow>> GtkGameWindow::create(GtkBackend& backend,
                                                             WebKitWebContext* context,
                                                             const WindowPlan& plan,
                                                             HostSink& sink) {
    // On failure the half-built object dies here through its destructor, which therefore has to
    // cope with a missing window, view or menus.
    std::unique_ptr<GtkGameWindow> window(new GtkGameWindow(backend, plan, sink));
    if (auto built = window->build(context, plan); !built) {
        return built.error();
    }
    return window;
}

// The order matters: the view needs the window to sit in, and the window's signals are connected
// after the view has succeeded, so a failed build never reports a destroyed window to the sink.
Result<void> GtkGameWindow::build(WebKitWebContext* context, const WindowPlan& plan) {
    build_window(plan);
    if (!window_) {
        return make_error("failed to create window");
    }
    if (auto view = build_web_view(context, plan); !view) {
        window_signals_.clear();
        gtk_widget_destroy(window_.get());
        // No "destroy" handler is connected yet, so on_destroyed() will not clear this flag. Left
        // true, it would make the destructor destroy the window again.
        alive_ = false;
        return view.error();
    }
    connect_window_signals();
    if (plan.fullscreen) {
        gtk_window_fullscreen(GTK_WINDOW(window_.get()));
        // Set by hand because the window manager's confirmation arrives later, through
        // on_window_state().
        fullscreen_ = true;
    }
    gtk_widget_show_all(window_.get());
    if (plan.focused) {
        gtk_window_present(GTK_WINDOW(window_.get()));
        gtk_widget_grab_focus(GTK_WIDGET(view_));
    }
    // Loading starts last, when the scripts and the load handlers are in place, so the first page
    // gets the scripts and its commit or failure reaches the sink.
    webkit_web_view_load_uri(view_, plan.url.c_str());
    return {};
}

void GtkGameWindow::build_window(const WindowPlan& plan) {
    GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    if (!widget) {
        return;
    }
    // GTK itself holds the first reference to a toplevel window and drops it on destroy, so this
    // one is added to it, not taken over.
    window_ = retain(widget);
    alive_ = true;
    GtkWindow* window = GTK_WINDOW(widget);
    gtk_window_set_title(window, plan.title.c_str());
    gtk_window_set_default_size(window, plan.inner_size.width, plan.inner_size.height);
    gtk_window_set_resizable(window, plan.resizable);
    gtk_window_set_decorated(window, plan.decorations);
    decorated_ = plan.decorations;

    GdkGeometry hints{};
    // The mask tells GTK which fields of the hints count. A bound the plan leaves out stays zero
    // in the struct and is ignored.
    int mask = 0;
    if (plan.min_inner_size) {
        hints.min_width = plan.min_inner_size->width;
        hints.min_height = plan.min_inner_size->height;
        mask |= GDK_HINT_MIN_SIZE;
        // Kept for keep_frame_on_screen() too, which must not shrink the window below it. Without
        // a minimum both stay 0.
        min_width_ = plan.min_inner_size->width;
        min_height_ = plan.min_inner_size->height;
    }
    if (plan.max_inner_size) {
        hints.max_width = plan.max_inner_size->width;
        hints.max_height = plan.max_inner_size->height;
        mask |= GDK_HINT_MAX_SIZE;
    }
    if (mask != 0) {
        gtk_window_set_geometry_hints(window, nullptr, &hints, static_cast<GdkWindowHints>(mask));
    }
    if (plan.icon) {
        if (GdkPixbuf* icon = pixbuf_from(*plan.icon)) {
            gtk_window_set_icon(window, icon);
            // The window keeps its own reference to the icon, so ours ends here.
            g_object_unref(icon);
        }
    }
    if (plan.centred) {
        // GDK works in logical pixels, so the halves are logical as well.
        const GdkRectangle area = primary_work_area(gtk_widget_get_display(widget));
        // In a 1920 by 1040 area at (0, 0), a 1280 by 720 window goes to ((1920 - 1280) / 2, (1040
        // - 720) / 2) = (320, 160).
        gtk_window_move(window, area.x + (area.width - plan.inner_size.width) / 2,
                        area.y + (area.height - plan.inner_size.height) / 2);
    }
}

Result<void> GtkGameWindow::build_web_view(WebKitWebContext* context, const WindowPlan& plan) {
    // The web view takes its own reference to the manager, so the local one may end with this
    // method.
    auto content = adopt(webkit_user_content_manager_new());
    add_document_scripts(content.get(), plan.scripts);
    add_window_drag_script(content.get());
    // The callback captures this object, which is why remove_web_view() and on_destroyed() both
    // reset relay_.
    if (backend_.reply_channel()) {
        relay_ = std::make_unique<RelayChannel>(content.get(), [this](RelayedCall call, RelayReply reply) {
            sink_.relayed_call(label_, std::move(call), std::move(reply));
        });
    }
    // WebKit accepts the context and the content manager at construction only, hence g_object_new
    // with properties and no setters afterwards.
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                              "user-content-manager", content.get(), nullptr));
    if (!view) {
        return make_error("failed to create webview: WebKit refused the web view");
    }
    view_ = WEBKIT_WEB_VIEW(view);
    apply_page_settings(view_);
    // A box, so a menu bar can sit above the web view.
    content_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(window_.get()), content_);
    // Expand and fill are both TRUE, so the view takes the height a menu bar leaves, and all of it
    // when the bar is hidden.
    gtk_box_pack_end(GTK_BOX(content_), view, TRUE, TRUE, 0);
    // The hooks capture this object, so menus_ must be gone before it is.
    menus_ = std::make_unique<GtkMenus>(
        GTK_WINDOW(window_.get()), GTK_BOX(content_),
        GtkMenus::Hooks{
            .picked = [this](std::uint32_t command) { sink_.menu_command(label_, command); },
            .place_bar = [this] { place_menu_bar(); },
            .window_action = [this](MenuAction action) { menu_window_action(action); },
        });
    menus_->set_web_view(view_);
    menus_->set_anchor(view);
    // Paired with the detach() in remove_web_view() and on_destroyed(). A new way of dropping the
    // view needs one as well, or the backend would keep a stale entry.
    backend_.attach(view_, this);
    connect_view_signals();
    return {};
}

// The connections are stored so that clearing the vector ends them. "configure-event" gets a
// second handler in connect_change_signals(); both return FALSE, so neither keeps the event from
// the other.
void GtkGameWindow::connect_window_signals() {
    GtkWidget* w = window_.get();
    window_signals_.emplace_back(w, g_signal_connect(w, "delete-event", G_CALLBACK(on_delete), this));
    window_signals_.emplace_back(w, g_signal_connect(w, "destroy", G_CALLBACK(on_destroy), this));
    window_signals_.emplace_back(
        w, g_signal_connect(w, "window-state-event", G_CALLBACK(on_window_state), this));
    window_signals_.emplace_back(
        w, g_signal_connect(w, "configure-event", G_CALLBACK(on_configure_fit_frame), this));
    connect_change_signals();
}

void GtkGameWindow::connect_view_signals() {
    // This assignment replaces the whole vector, so it has to come before the connections added
    // below.
    view_signals_ = connect_page_requests(view_);
    view_signals_.emplace_back(view_,
                               g_signal_connect(view_, "close", G_CALLBACK(on_view_close), this));
    view_signals_.emplace_back(
        view_, g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this));
    view_signals_.emplace_back(
        view_, g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this));
    view_signals_.emplace_back(
        view_, g_signal_connect(view_, "notify::is-web-process-responsive",
                                G_CALLBACK(on_responsive_changed), this));
    view_signals_.emplace_back(
        view_, g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this));
    file_drop_ = std::make_unique<FileDrop>(GTK_WIDGET(view_), [this](const DragEvent& event) {
        sink_.drag_event(label_, event);
    });
    // Drag areas move the window while it is not fullscreen.
    for (auto& connection : connect_window_behaviours(GTK_WINDOW(window_.get()), view_,
                                                      [this] { return alive_ && !fullscreen_; }))
        view_signals_.push_back(std::move(connection));
}

// With the signals cut first, destroying the window here does not run on_destroyed(), and the sink
// hears no window_destroyed. destroy() is the call that does report it. After a window has already
// been destroyed by GTK, alive_ is false and little is left to do.
GtkGameWindow::~GtkGameWindow() {
    // The core is letting go: nothing may call back into it from here on.
    window_signals_.clear();
    change_signals_.clear();
    remove_web_view();
    menus_.reset();  // its widgets go before the window does
    if (alive_) {
        alive_ = false;
        gtk_widget_destroy(window_.get());
    }
}

// The last state asked for, or a later one reported by the window manager, whichever came last.
bool GtkGameWindow::is_fullscreen() const { return fullscreen_; }

Result<void> GtkGameWindow::set_fullscreen(bool on) {
    if (!alive_) {
        return make_error("the window is gone");
    }
    // The window manager answers later; the request is the state the page
    // asked for, so a quick second toggle starts from it.
    fullscreen_ = on;
    place_menu_bar();
    if (on) {
        gtk_window_fullscreen(GTK_WINDOW(window_.get()));
    } else {
        gtk_window_unfullscreen(GTK_WINDOW(window_.get()));
        if (gtk_window_get_decorated(GTK_WINDOW(window_.get()))) fit_frame_soon();
    }
    return {};
}

// The frame is fitted at once only outside fullscreen, where one can appear. A window decorated
// while fullscreen gets its fit when set_fullscreen(false) runs.
Result<void> GtkGameWindow::set_decorations(bool on) {
    if (!alive_) {
        return make_error("the window is gone");
    }
    gtk_window_set_decorated(GTK_WINDOW(window_.get()), on);
    decorated_ = on;
    place_menu_bar();
    if (on && !fullscreen_) fit_frame_soon();
    return {};
}

// The window manager draws the frame, later: the fit runs on the
// configurations it sends for a short while, until the frame is in place.
void GtkGameWindow::fit_frame_soon() { fit_frame_until_ = g_get_monotonic_time() + kFrameFitWindow; }

// Measures the frame around the window's content, lets fit_framed_box() choose a box within the
// monitor's work area, and asks for the matching size and position. It runs on each configuration,
// and returns early until there is a frame to measure.
void GtkGameWindow::keep_frame_on_screen() {
    // Both times come from the monotonic clock, in microseconds, so setting the system clock does
    // not stretch the two seconds. fit_frame_until_ starts at 0, so nothing is fitted before the
    // first fit_frame_soon().
    if (g_get_monotonic_time() > fit_frame_until_ || fullscreen_) return;
    GtkWindow* window = GTK_WINDOW(window_.get());
    GdkWindow* surface = gtk_widget_get_window(window_.get());
    if (surface == nullptr || !gtk_window_get_decorated(window)) return;
    // GDK's own state is tested besides fullscreen_, because set_fullscreen(false) clears that
    // flag before the window manager has acted. A maximized window is left where the window
    // manager put it.
    if (gdk_window_get_state(surface) & (GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_MAXIMIZED)) return;
    GdkRectangle frame{};
    gdk_window_get_frame_extents(surface, &frame);
    gint x = 0;
    gint y = 0;
    gdk_window_get_origin(surface, &x, &y);
    const int width = gdk_window_get_width(surface);
    const int height = gdk_window_get_height(surface);
    // The insets are what the frame adds on each side. A frame at (100, 100) of 810 by 640 around
    // content at (105, 130) of 800 by 600 gives left 5, top 30, right 910 - 905 = 5 and bottom 740
    // - 730 = 10.
    const FrameInsets insets{x - frame.x, y - frame.y, frame.x + frame.width - (x + width),
                             frame.y + frame.height - (y + height)};
    if (insets.top <= 0) return;  // no frame yet
    GdkRectangle area{};
    gdk_monitor_get_workarea(gdk_display_get_monitor_at_window(gdk_window_get_display(surface), surface), &area);
    // These rectangles hold edges, not sizes: a work area at (0, 27) of 1920 by 1053 is passed as
    // 0, 27, 1920, 1080.
    const PixelRect box = fit_framed_box({area.x, area.y, area.x + area.width, area.y + area.height},
                                         {x, y, x + width, y + height}, insets, min_width_, min_height_);
    // A resize or move brings a new configuration and so leads back here. Stopping when the frame
    // already fits is what ends that round.
    if (box == PixelRect{frame.x, frame.y, frame.x + frame.width, frame.y + frame.height}) return;
    // GTK sizes the content without the window manager's frame, so the insets come off again: a
    // box of 810 by 640 with the insets above asks for 800 by 600.
    gtk_window_resize(window, static_cast<int>(box.width() - insets.left - insets.right),
                      static_cast<int>(box.height() - insets.top - insets.bottom));
    // With the default gravity the window manager puts the frame's corner here.
    gtk_window_move(window, static_cast<int>(box.left), static_cast<int>(box.top));
}

gboolean GtkGameWindow::on_configure_fit_frame(GtkWidget*, GdkEventConfigure*, gpointer data) {
    auto* self = static_cast<GtkGameWindow*>(data);
    guarded("window configuration", [&] { self->keep_frame_on_screen(); });
    return FALSE;
}

// Same sum as for a centred plan, but with the window's present size, since the user or the window
// manager may have changed it. Sizes and positions are logical pixels throughout.
Result<void> GtkGameWindow::center() {
    if (!alive_) {
        return make_error("the window is gone");
    }
    GtkWindow* window = GTK_WINDOW(window_.get());
    int width = 0;
    int height = 0;
    gtk_window_get_size(window, &width, &height);
    const GdkRectangle area = primary_work_area(gtk_widget_get_display(window_.get()));
    gtk_window_move(window, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
    return {};
}

// GTK emits "destroy" during this call, so on_destroyed() does the cleanup and tells the sink
// before it returns. A second call finds alive_ false and does nothing.
void GtkGameWindow::destroy() {
    if (alive_) {
        gtk_widget_destroy(window_.get());
    }
}

void GtkGameWindow::hide() {
    if (alive_) {
        gtk_widget_hide(window_.get());
    }
}

// Does nothing once the page is closed. No callback is given, so the script's result and its
// errors are dropped. The length is passed along, so WebKit does not have to look for a
// terminating zero.
void GtkGameWindow::evaluate_script(std::string script) {
    if (view_) {
        webkit_web_view_evaluate_javascript(view_, script.c_str(),
                                            static_cast<gssize>(script.size()), nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
    }
}

void GtkGameWindow::reload() {
    if (view_) {
        webkit_web_view_reload(view_);
    }
}

void GtkGameWindow::show_builtin_page(const std::string& html, const std::string& url) {
    if (view_) {
        // Stands in for `url` in the history, so going back or reloading
        // tries the page again instead of showing ours.
        webkit_web_view_load_alternate_html(view_, html.c_str(), url.c_str(), nullptr);
    }
}

// Takes the page out and leaves the window standing. It serves window.close() and the destructor,
// and a second call returns at once because view_ is null by then.
void GtkGameWindow::remove_web_view() {
    if (!view_) {
        return;
    }
    // What calls back into this object or hangs on the view goes first, while the view still
    // exists to disconnect from.
    file_drop_.reset();
    relay_.reset();
    view_signals_.clear();
    backend_.detach(view_);
    WebKitWebView* view = view_;
    // Cleared before the widget is removed, so that whatever runs during the removal finds no page
    // here.
    view_ = nullptr;
    if (menus_) {
        menus_->set_web_view(nullptr);
        menus_->set_anchor(nullptr);
    }
    if (alive_) {
        // The box holds the only reference: removing the view ends it.
        gtk_container_remove(GTK_CONTAINER(content_), GTK_WIDGET(view));
    }
}

// To be called after fullscreen_ or decorated_ changes, as nothing else updates the bar. menus_ is
// null before the view is built and after teardown, and there may be menus without a bar.
void GtkGameWindow::place_menu_bar() {
    if (menus_ && menus_->bar()) gtk_widget_set_visible(menus_->bar(), !fullscreen_ && decorated_);
}

// Maximize is a toggle, decided by GTK's current state and not by a flag kept here. Actions other
// than these two are ignored.
void GtkGameWindow::menu_window_action(MenuAction action) {
    if (!alive_ || fullscreen_) return;
    GtkWindow* window = GTK_WINDOW(window_.get());
    if (action == MenuAction::Minimize) gtk_window_iconify(window);
    if (action == MenuAction::Maximize) {
        if (gtk_window_is_maximized(window)) {
            gtk_window_unmaximize(window);
        } else {
            gtk_window_maximize(window);
        }
    }
}

// The window is going with its children, so the view is detached and forgotten but not removed
// from its box, as remove_web_view() would do. alive_ falls first and the sink is told last, so a
// sink that asks about the window gets the answers for one that is gone.
void GtkGameWindow::on_destroyed() {
    if (!alive_) {
        return;
    }
    alive_ = false;
    window_signals_.clear();
    change_signals_.clear();
    file_drop_.reset();
    relay_.reset();
    view_signals_.clear();
    // Children still exist while "destroy" runs: the menus let go of theirs.
    menus_.reset();
    if (view_) {
        backend_.detach(view_);
        view_ = nullptr;
    }
    sink_.window_destroyed(label_);
}

// Returning FALSE lets GTK go on to destroy the window, which then arrives in on_destroy().
gboolean GtkGameWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<GtkGameWindow*>(data);
    // TRUE keeps the window: the page decides through its listener.
    return guarded("close request", [&]() -> gboolean {
        return self->sink_.close_requested(self->label_) ? FALSE : TRUE;
    });
}

void GtkGameWindow::on_destroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<GtkGameWindow*>(data);
    guarded("window destruction", [&] { self->on_destroyed(); });
}

gboolean GtkGameWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto* self = static_cast<GtkGameWindow*>(data);
    // The event also comes for maximizing, focus and the like. Without this test such an event
    // could overwrite a fullscreen request the window manager has not answered yet.
    if (event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) {
        self->fullscreen_ = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
        self->place_menu_bar();
    }
    return FALSE;
}

void GtkGameWindow::on_view_close(WebKitWebView*, gpointer data) {
    auto* self = static_cast<GtkGameWindow*>(data);
    // window.close(): the web view goes, the window stays open and empty,
    // and nothing may wait on the page any more.
    guarded("web view close", [&] {
        // The view goes before the report, so a script or reload the sink sends in reply finds
        // view_ null and does nothing.
        self->remove_web_view();
        self->sink_.page_closed(self->label_);
    });
}

void GtkGameWindow::on_responsive_changed(GObject* view, GParamSpec*, gpointer data) {
    auto* self = static_cast<GtkGameWindow*>(data);
    // The notification carries no value, so the property is read. It fires both when the page
    // hangs and when it recovers.
    const bool responsive =
        webkit_web_view_get_is_web_process_responsive(WEBKIT_WEB_VIEW(view)) != FALSE;
    guarded("web process responsiveness", [&] { self->sink_.page_responsive(self->label_, responsive); });
}

void GtkGameWindow::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    // Before the commit a redirect can still change the address; from here on it is that of the
    // document being shown.
    if (event != WEBKIT_LOAD_COMMITTED) return;
    auto* self = static_cast<GtkGameWindow*>(data);
    const char* uri = webkit_web_view_get_uri(view);
    guarded("load committed", [&] {
        self->sink_.document_committed(self->label_, uri != nullptr ? uri : "");
    });
}

void GtkGameWindow::on_web_process_terminated(WebKitWebView* view,
                                              WebKitWebProcessTerminationReason reason, gpointer data) {
    // Ours to end only when we asked for it; we never do.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    auto* self = static_cast<GtkGameWindow*>(data);
    guarded("web process ended", [&] {
        const gchar* uri = webkit_web_view_get_uri(view);
        self->sink_.renderer_gone(self->label_, uri ? uri : "");
    });
}

gboolean GtkGameWindow::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                       gpointer data) {
    auto* self = static_cast<GtkGameWindow*>(data);
    return guarded("load failed", [&]() -> gboolean {
        const LoadFailure failure = classify_load_error(error);
        // TRUE: our page replaces the engine's own error page.
        return self->sink_.load_failed(self->label_, uri ? uri : "", failure) ? TRUE : FALSE;
    });
}

// Last in the file, so that a release build's lines stay where they are.
#ifdef VELORIA_DEVELOPER_BUILD
Result<void> GtkGameWindow::toggle_devtools() {
    // Unlike reload(), a missing page is reported as an error, so the caller learns why no
    // inspector appeared.
    if (view_ == nullptr) return make_error("webview `" + label_ + "` not found");
    WebKitWebInspector* inspector = webkit_web_view_get_inspector(view_);
    // The inspector has a web view of its own exactly while it is shown.
    if (webkit_web_inspector_get_web_view(inspector) != nullptr) {
        webkit_web_inspector_close(inspector);
    } else {
        webkit_web_inspector_show(inspector);
    }
    return {};
}
#endif

}  // namespace veloria::host::gtk
