// The game window on GTK: a GtkWindow whose only child is a WebKitWebView.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

#include "host/backend.hpp"
#include "host/gtk/file_drop.hpp"
#include "host/gtk/gobject_ptr.hpp"
#include "host/gtk/gtk_menus.hpp"
#include "host/gtk/relay_channel.hpp"

namespace veloria::host::gtk {

class GtkBackend;

class GtkGameWindow final : public Window {
public:
    // Builds the window and its web view and starts loading plan.url.
    static Result<std::unique_ptr<GtkGameWindow>> create(GtkBackend& backend,
                                                         WebKitWebContext* context,
                                                         const WindowPlan& plan, HostSink& sink);
    ~GtkGameWindow() override;

    bool is_fullscreen() const override;
    Result<void> set_fullscreen(bool on) override;
    Result<void> set_decorations(bool on) override;
    Result<void> center() override;
    void destroy() override;
    void hide() override;
    void evaluate_script(std::string script) override;
    void reload() override;
    void show_builtin_page(const std::string& html, const std::string& url) override;

    // Queries and the maximize toggle (gtk_window_queries.cpp).
    WindowState state() const override;
    WindowGeometry geometry() const override;
    std::string title() const override;
    std::optional<MonitorInfo> current_monitor() const override;
    std::optional<ScreenRect> webview_bounds() const override;
    Result<void> set_maximized(bool on) override;

    // ---- Native menus ----
    MenuSurface* menus() override { return menus_.get(); }
#ifdef VELORIA_DEVELOPER_BUILD
    Result<void> toggle_devtools() override;
#endif

    const std::string& label() const { return label_; }
    HostSink& sink() { return sink_; }

private:
    GtkGameWindow(GtkBackend& backend, const WindowPlan& plan, HostSink& sink);
    Result<void> build(WebKitWebContext* context, const WindowPlan& plan);
    void build_window(const WindowPlan& plan);
    Result<void> build_web_view(WebKitWebContext* context, const WindowPlan& plan);
    void connect_window_signals();
    void connect_view_signals();
    void remove_web_view();
    void on_destroyed();
    // The bar shows while the window is framed and not fullscreen.
    void place_menu_bar();
    void menu_window_action(MenuAction action);

    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
    static void on_destroy(GtkWidget*, gpointer self);
    static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
    static void on_view_close(WebKitWebView*, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static gboolean on_configure_fit_frame(GtkWidget*, GdkEventConfigure*, gpointer self);

    // A frame shown around a box sized for a larger screen is moved (and the
    // window shrunk, never below its minimum) so the caption stays reachable.
    void fit_frame_soon();
    void keep_frame_on_screen();
    static constexpr gint64 kFrameFitWindow = 2 * G_USEC_PER_SEC;
    gint64 fit_frame_until_ = 0;
    long min_width_ = 0;
    long min_height_ = 0;
    static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                          gpointer self);
    static void on_responsive_changed(GObject*, GParamSpec*, gpointer self);
    static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent event, gchar* uri, GError* error,
                                   gpointer self);

    // Window changes reported to the core (gtk_window_queries.cpp).
    void connect_change_signals();
    static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
    static void on_active_changed(GObject*, GParamSpec*, gpointer self);
    static void on_scale_changed(GObject*, GParamSpec*, gpointer self);
    static void on_theme_changed(GObject*, GParamSpec*, gpointer self);

    GtkBackend& backend_;
    HostSink& sink_;
    std::string label_;
    GObjectPtr<GtkWidget> window_;  // our own reference keeps the object valid after destroy
    WebKitWebView* view_ = nullptr;  // owned by the window as its child
    bool alive_ = false;
    bool fullscreen_ = false;
    std::vector<SignalConnection> window_signals_;
    std::vector<SignalConnection> view_signals_;
    std::vector<SignalConnection> change_signals_;
    std::unique_ptr<FileDrop> file_drop_;
    GtkWidget* content_ = nullptr;  // the box of menu bar and web view, owned by the window
    bool decorated_ = true;
    std::unique_ptr<GtkMenus> menus_;
    std::unique_ptr<RelayChannel> relay_;
};

}  // namespace veloria::host::gtk
