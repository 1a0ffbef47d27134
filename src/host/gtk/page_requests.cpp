/*
 * Gives fixed answers to what a page asks of its browser, mostly through WebKitGTK signal handlers
 * that keep no state: each one is connected with null user data. Settings are applied to a view in
 * one call, while the view's signal handlers are handed back to the caller as connections.
 * Downloads take a separate path: one is accepted first, and its destination is chosen later, when
 * the engine asks for it. Load errors are sorted by their GError domain and code into the core's
 * failure kinds.
 */
#include "host/gtk/page_requests.hpp"

#include <glib/gstdio.h>

#include "host/gtk/callback_guard.hpp"
#include "host/gtk/web_environment.hpp"

namespace veloria::host::gtk {
namespace {

GtkWidget* refuse_new_window(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    return nullptr;  // nothing opens, and the current view stays where it is
}

gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                       WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        return FALSE;  // the engine decides between showing and downloading
    }
    // New-window decisions are accepted here along with plain navigations; they still open
    // nothing, because refuse_new_window answers the create signal with null.
    webkit_policy_decision_use(decision);
    return TRUE;
}

gboolean hold_wheel_zoom(GtkWidget*, GdkEventScroll* event, gpointer) {
    // TRUE ends the event here, so a wheel turn with Ctrl held neither zooms nor scrolls; without
    // Ctrl the view gets it as usual.
    return (event->state & GDK_CONTROL_MASK) ? TRUE : FALSE;
}

void hold_zoom_level(WebKitWebView* view, GParamSpec*, gpointer) {
    // Pinch gestures change the zoom level directly; put it back.
    if (webkit_web_view_get_zoom_level(view) != 1.0) {
        // Setting the level emits notify::zoom-level again and re-enters this handler. The
        // comparison above ends that: after 1.25 is put back, the second pass reads 1.0 and does
        // nothing.
        webkit_web_view_set_zoom_level(view, 1.0);
    }
}

gboolean decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
    return guarded("download destination", [&]() -> gboolean {
        const std::string folder = download_folder();
        g_mkdir_with_parents(folder.c_str(), 0755);
        const std::string path = download_path(folder, suggested ? suggested : "",
                                               [](const std::string& candidate) {
                                                   return g_file_test(candidate.c_str(),
                                                                      G_FILE_TEST_EXISTS) != 0;
                                               });
        // The conversion fails for a path that is not absolute. The download is then cancelled,
        // and TRUE still tells the engine that the question was handled.
        GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
        if (!uri) {
            webkit_download_cancel(download);
            return TRUE;
        }
        // The free name was found by a test made earlier; if a file takes that name in the
        // meantime, the download fails instead of replacing it.
        webkit_download_set_allow_overwrite(download, FALSE);
        webkit_download_set_destination(download, uri.get());
        return TRUE;
    });
}

}  // namespace

void apply_page_settings(WebKitWebView* view) {
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_developer_extras(settings, VELORIA_GTK_DEVELOPER_EXTRAS);
    webkit_settings_set_enable_javascript(settings, TRUE);
    webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    webkit_settings_set_zoom_text_only(settings, FALSE);
    webkit_web_view_set_zoom_level(view, 1.0);
}

std::vector<SignalConnection> connect_page_requests(WebKitWebView* view) {
    std::vector<SignalConnection> connections;
    connections.emplace_back(view, g_signal_connect(view, "create", G_CALLBACK(refuse_new_window), nullptr));
    connections.emplace_back(view, g_signal_connect(view, "decide-policy", G_CALLBACK(decide_policy), nullptr));
    connections.emplace_back(view, g_signal_connect(view, "scroll-event", G_CALLBACK(hold_wheel_zoom), nullptr));
    connections.emplace_back(view, g_signal_connect(view, "notify::zoom-level", G_CALLBACK(hold_zoom_level), nullptr));
    return connections;
}

LoadFailure classify_load_error(const GError* error) {
    if (error == nullptr) return LoadFailure::Other;
    // A navigation that became a download, was replaced or was stopped.
    if (error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_DOWNLOAD_ERROR ||
        g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        return LoadFailure::Cancelled;
    }
    // Has to come before the final return, which would report a certificate problem as a host that
    // could not be reached.
    if (error->domain == G_TLS_ERROR) return LoadFailure::Insecure;
    if (error->domain == WEBKIT_PLUGIN_ERROR ||
        g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL) ||
        g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST)) {
        return LoadFailure::Other;
    }
    // Resolver, socket and transport errors: the host could not be reached.
    return LoadFailure::Unreachable;
}

void accept_download(WebKitDownload* download) {
    // The handler id is not kept: the handler uses no data of ours, and the connection ends with
    // the download object.
    g_signal_connect(download, "decide-destination", G_CALLBACK(decide_destination), nullptr);
}

}  // namespace veloria::host::gtk
