// Files dragged onto the web view from another program are taken by the host
// and reported to the core; drags inside the page stay the page's.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <vector>

#include "host/backend.hpp"
#include "host/gtk/gobject_ptr.hpp"

namespace veloria::host::gtk {

class FileDrop {
public:
    using Sink = std::function<void(const DragEvent&)>;

    FileDrop(GtkWidget* view, Sink sink);
    ~FileDrop();
    FileDrop(const FileDrop&) = delete;
    FileDrop& operator=(const FileDrop&) = delete;

private:
    static gboolean on_motion(GtkWidget*, GdkDragContext*, gint x, gint y, guint time, gpointer);
    static void on_leave(GtkWidget*, GdkDragContext*, guint time, gpointer);
    static gboolean on_drop(GtkWidget*, GdkDragContext*, gint x, gint y, guint time, gpointer);
    static void on_data(GtkWidget*, GdkDragContext*, gint x, gint y, GtkSelectionData*,
                        guint info, guint time, gpointer);
    static gboolean deliver_leave(gpointer self);

    bool carries_outside_files(GtkWidget* widget, GdkDragContext* context) const;

    GtkWidget* view_;
    Sink sink_;
    bool active_ = false;   // an outside file drag is over the view
    bool dropping_ = false; // a drop is waiting for its data
    guint pending_leave_ = 0;
    double x_ = 0;
    double y_ = 0;
    std::vector<SignalConnection> signals_;
};

// The local paths among the URIs of a text/uri-list selection.
std::vector<std::string> paths_from_uri_list(const std::vector<std::string>& uris);

}  // namespace veloria::host::gtk
