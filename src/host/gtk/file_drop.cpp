/*
 * Turns GTK's drag signals on one widget into Enter, Over, Leave and Drop events for the sink. The
 * first motion of an outside file drag claims it by setting active_, and the later handlers act
 * only on a claimed drag. A drop takes two steps: on_drop asks for the URI list, and on_data
 * receives it and sends the event. A leave is held in an idle callback, which a following motion
 * or drop cancels.
 */
#include "host/gtk/file_drop.hpp"

#include "host/gtk/callback_guard.hpp"

namespace veloria::host::gtk {
namespace {

constexpr const char* kUriList = "text/uri-list";

}  // namespace

std::vector<std::string> paths_from_uri_list(const std::vector<std::string>& uris) {
    std::vector<std::string> paths;
    for (const std::string& uri : uris) {
        GCharPtr path(g_filename_from_uri(uri.c_str(), nullptr, nullptr));
        if (path) {
            paths.emplace_back(path.get());
        }
    }
    return paths;
}

FileDrop::FileDrop(GtkWidget* view, Sink sink) : view_(view), sink_(std::move(sink)) {
    // Connected before the web view's own handlers run (they are class
    // handlers), so a handled outside drag never reaches the page.
    signals_.emplace_back(view, g_signal_connect(view, "drag-motion", G_CALLBACK(on_motion), this));
    signals_.emplace_back(view, g_signal_connect(view, "drag-leave", G_CALLBACK(on_leave), this));
    signals_.emplace_back(view, g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), this));
    signals_.emplace_back(view,
                          g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data), this));
}

FileDrop::~FileDrop() {
    // The idle callback holds a raw pointer to this object, so it must not outlive it.
    if (pending_leave_ != 0) {
        g_source_remove(pending_leave_);
    }
}

bool FileDrop::carries_outside_files(GtkWidget* widget, GdkDragContext* context) const {
    // A drag started inside this process (the page's own) has a source widget.
    if (gtk_drag_get_source_widget(context) != nullptr) {
        return false;
    }
    GdkAtom uri_list = gdk_atom_intern_static_string(kUriList);
    for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next) {
        // Atoms are interned, so equal names compare equal as pointers.
        if (GDK_POINTER_TO_ATOM(t->data) == uri_list) {
            return true;
        }
    }
    (void)widget;
    return false;
}

gboolean FileDrop::on_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                             guint time, gpointer data) {
    auto* self = static_cast<FileDrop*>(data);
    return guarded("drag motion", [&]() -> gboolean {
        // The targets are checked only until the drag is claimed. FALSE lets the signal go on to
        // the web view's own handler.
        if (!self->active_ && !self->carries_outside_files(widget, context)) {
            return FALSE;
        }
        // Motion after a leave means the drag is still here; dropping the queued leave makes this
        // an Over, not a second Enter.
        if (self->pending_leave_ != 0) {
            g_source_remove(self->pending_leave_);
            self->pending_leave_ = 0;
        }
        self->x_ = x;
        self->y_ = y;
        DragEvent event;
        // Read before active_ is set below, so the first motion gives Enter and later ones Over.
        event.kind = self->active_ ? DragKind::Over : DragKind::Enter;
        event.x = x;
        event.y = y;
        self->active_ = true;
        gdk_drag_status(context, GDK_ACTION_COPY, time);
        self->sink_(event);
        return TRUE;
    });
}

void FileDrop::on_leave(GtkWidget* widget, GdkDragContext*, guint, gpointer data) {
    auto* self = static_cast<FileDrop*>(data);
    guarded("drag leave", [&] {
        if (!self->active_) {
            return;
        }
        g_signal_stop_emission_by_name(widget, "drag-leave");
        // GTK sends a leave just before a drop: wait a turn to tell them apart.
        if (self->pending_leave_ == 0) {
            self->pending_leave_ = g_idle_add(deliver_leave, self);
        }
    });
}

gboolean FileDrop::deliver_leave(gpointer data) {
    auto* self = static_cast<FileDrop*>(data);
    // Returning G_SOURCE_REMOVE ends this source, so its id is cleared before anything could try
    // to remove it again.
    self->pending_leave_ = 0;
    guarded("drag leave", [&] {
        // A leave queued while a drop waits for its data is not reported; the Drop event ends that
        // drag instead.
        if (self->active_ && !self->dropping_) {
            self->active_ = false;
            DragEvent event;
            event.kind = DragKind::Leave;
            self->sink_(event);
        }
    });
    return G_SOURCE_REMOVE;
}

gboolean FileDrop::on_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                           guint time, gpointer data) {
    auto* self = static_cast<FileDrop*>(data);
    return guarded("drop", [&]() -> gboolean {
        if (!self->active_) {
            return FALSE;
        }
        if (self->pending_leave_ != 0) {
            g_source_remove(self->pending_leave_);
            self->pending_leave_ = 0;
        }
        // Set before the data is requested, because on_data ignores any selection that arrives
        // without it.
        self->dropping_ = true;
        self->x_ = x;
        self->y_ = y;
        gtk_drag_get_data(widget, context, gdk_atom_intern_static_string(kUriList), time);
        return TRUE;
    });
}

void FileDrop::on_data(GtkWidget* widget, GdkDragContext* context, gint, gint,
                       GtkSelectionData* selection, guint, guint time, gpointer data) {
    auto* self = static_cast<FileDrop*>(data);
    guarded("drop data", [&] {
        // Data this object did not ask for passes on to the web view.
        if (!self->dropping_) {
            return;
        }
        g_signal_stop_emission_by_name(widget, "drag-data-received");
        // Both flags are cleared before the sink runs, so the next outside drag starts again with
        // Enter.
        self->dropping_ = false;
        self->active_ = false;
        std::vector<std::string> uris;
        // Null when the selection holds no URIs; the Drop event then goes out with no paths. The
        // list belongs to the caller, so its strings are copied before it is freed.
        if (gchar** list = gtk_selection_data_get_uris(selection)) {
            for (gchar** uri = list; *uri; ++uri) {
                uris.emplace_back(*uri);
            }
            g_strfreev(list);
        }
        DragEvent event;
        event.kind = DragKind::Drop;
        event.paths = paths_from_uri_list(uris);
        // The position comes from on_drop.
        event.x = self->x_;
        event.y = self->y_;
        // FALSE tells the source not to delete its data, in line with the copy action offered in
        // on_motion.
        gtk_drag_finish(context, TRUE, FALSE, time);
        self->sink_(event);
    });
}

}  // namespace veloria::host::gtk
