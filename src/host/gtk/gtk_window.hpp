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

    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
    static void on_destroy(GtkWidget*, gpointer self);
    static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
    static void on_view_close(WebKitWebView*, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);

    // A frame shown around a box sized for a larger screen is moved (and the
    // window shrunk, never below its minimum) so the caption stays reachable.
    void fit_frame_soon();
    void keep_frame_on_screen();
    static constexpr gint64 kFrameFitWindow = 2 * G_USEC_PER_SEC;
    gint64 fit_frame_until_ = 0;
    long min_width_ = 0;
    long min_height_ = 0;

    GtkBackend& backend_;
    HostSink& sink_;
    std::string label_;
    GObjectPtr<GtkWidget> window_;  // our own reference keeps the object valid after destroy
    WebKitWebView* view_ = nullptr;  // owned by the window as its child
    bool alive_ = false;
    bool fullscreen_ = false;
    std::vector<SignalConnection> window_signals_;
    std::vector<SignalConnection> view_signals_;
    std::unique_ptr<FileDrop> file_drop_;
};

}  // namespace veloria::host::gtk
