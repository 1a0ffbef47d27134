// A yardstick between the bare engine and the client: a plain web view with
// the client's own document scripts (the page API, the relay and the
// isolated world's script, built as the client builds them for its main
// window) and a host that answers every relayed call at once with the
// application's version, reading nothing but the call's success id. Set
// beside the client, it shows the host's share of a round trip; beside the
// bare isolated relay, the scripts' share. It checks nothing: never a host.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "host/bridge/run_key.hpp"
#include "host/gtk/gtk_scripts.hpp"
#include "host/gtk/relay_channel.hpp"
#include "host/gtk/window_behaviours.hpp"
#include "host/scripts/page_scripts.hpp"

namespace {

using namespace veloria::host;

// The success id of the page scripts' call text, which follows the key, the
// origin and the top flag (three lines).
std::string success_id(const char* message) {
    const char* text = message;
    for (int line = 0; line < 3 && text != nullptr; ++line) {
        text = std::strchr(text, '\n');
        if (text != nullptr) ++text;
    }
    const char* field = text != nullptr ? std::strstr(text, "\"callback\":") : nullptr;
    if (field == nullptr) return "0";
    field += std::strlen("\"callback\":");
    return std::string(field, std::strspn(field, "0123456789"));
}

gboolean on_relayed(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
    char* message = jsc_value_to_string(value);
    const std::string answer = "{\"id\":" + success_id(message) + ",\"value\":\"1.0.1\"}";
    g_free(message);
    JSCValue* text = jsc_value_new_string(jsc_value_get_context(value), answer.c_str());
    webkit_script_message_reply_return_value(reply, text);
    g_object_unref(text);
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    if (argc < 2) {
        g_printerr("usage: scripts_only_webview <url>\n");
        return 2;
    }
    ScriptListInput input;
    // A run key's length; this host never reads it.
    input.key = std::string(kRunKeyBytes / 4 * 5, 'k');
    input.bridge_origin = "http://velbridge.localhost";
    input.channel_script = std::string(gtk::scripts::channel());
    input.window_label = "main";
    input.webview_label = "main";
    input.global_page_api = true;
    input.isolated = IsolatedChannel{gtk::kBridgeWorld, std::string(gtk::scripts::isolated_bridge())};

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    gtk::add_document_scripts(content, build_script_list(input));
    gtk::add_window_drag_script(content);
    const std::string signal = std::string("script-message-with-reply-received::") + gtk::kRelayHandler;
    g_signal_connect(content, signal.c_str(), G_CALLBACK(on_relayed), nullptr);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, gtk::kRelayHandler,
                                                                           gtk::kBridgeWorld);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "scripts only");
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 720);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", webkit_web_context_get_default(),
                                              "user-content-manager", content, nullptr));
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    gtk_main();
}
