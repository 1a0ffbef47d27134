// The web view's settings and the host's fixed answers to what a page asks
// of its browser: new windows, navigation, zoom and downloads.
#pragma once

#include <webkit2/webkit2.h>

#include <vector>

#include "host/backend.hpp"
#include "host/gtk/gobject_ptr.hpp"

namespace veloria::host::gtk {

void apply_page_settings(WebKitWebView* view);

// New windows refused, every navigation allowed, zoom held at 100 %.
std::vector<SignalConnection> connect_page_requests(WebKitWebView* view);

// What kind of failure ended a top-level load, for the core to decide on.
LoadFailure classify_load_error(const GError* error);

// Downloads of our web views go to the user's download folder, silently.
void accept_download(WebKitDownload* download);

}  // namespace veloria::host::gtk

// The inspector: on in the developer build only. Defined last, so that a
// release build's lines stay where they are.
#ifdef VELORIA_DEVELOPER_BUILD
#define VELORIA_GTK_DEVELOPER_EXTRAS TRUE
#else
#define VELORIA_GTK_DEVELOPER_EXTRAS FALSE
#endif
