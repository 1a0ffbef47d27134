// What the game window on WebKitGTK adds to its web view that the other
// engine gives by itself: moving the window from areas a page styles
// `app-region: drag`, the reload keys (F5 and Ctrl+R) and the application
// icon.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <vector>

#include "host/backend.hpp"
#include "host/gtk/gobject_ptr.hpp"

namespace veloria::host::gtk {

// Adds the host's document scripts, each in its world, to every frame of a
// web view about to be created.
void add_document_scripts(WebKitUserContentManager* content, const std::vector<DocumentScript>& scripts);

// Adds the drag script, in a script world of its own, and its message
// handler to the content manager of a web view about to be created.
void add_window_drag_script(WebKitUserContentManager* content);

// A press on a drag area moves `window` while `movable` says so; keys the page
// leaves unhandled reload `view`.
std::vector<SignalConnection> connect_window_behaviours(GtkWindow* window, WebKitWebView* view,
                                                        std::function<bool()> movable);

// The application icon at each size it is drawn in, smallest first; empty if
// the embedded images do not decode.
std::vector<GObjectPtr<GdkPixbuf>> application_icons();

}  // namespace veloria::host::gtk
