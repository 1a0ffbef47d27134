// A bare GTK 3 + WebKitGTK program, the yardstick for the client's figures:
// it loads one URL, and offers the engine round trips the client's bridge
// builds on (a script message answered by evaluating script, a script
// message answered through the engine's reply, and a POST to a custom scheme
// answered with a fixed body, or with its own body echoed). It has no policy
// of any kind. It also relays
// a call through an isolated script world the way the client's page scripts
// do (a document event there and back), so the engine's share of that road
// can be told from ours. Answers of N bytes go back two ways, to weigh
// them: a base64 string through the reply, or an id through the reply and
// the bytes fetched from the scheme as application/octet-stream.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr char kFixedBody[] = "\"1.0.1\"";

// Runs in the isolated world "bareworld": takes a call event, posts it to
// the reply handler there and sends the answer back as an event.
constexpr char kIsolatedRelay[] = R"(
document.addEventListener('bare:call', (event) => {
  const text = event.detail;
  event.preventDefault();
  webkit.messageHandlers.bareworld.postMessage(text).then((answer) => {
    document.dispatchEvent(new CustomEvent('bare:answer', { detail: answer }));
  });
});
// "b64:N" comes back as the base64 text; "put:N" as the fetched bytes.
document.addEventListener('bare:bytes-call', (event) => {
  const text = event.detail;
  event.preventDefault();
  const answer = (detail) => document.dispatchEvent(new CustomEvent('bare:bytes-answer', { detail }));
  const reply = webkit.messageHandlers.barebytesworld.postMessage(text);
  if (text.startsWith('b64:')) {
    reply.then(answer);
  } else {
    reply.then((id) => fetch('barebridge://localhost/take?' + id))
      .then((response) => response.arrayBuffer()).then(answer);
  }
});
)";

// Bytes of every answer of N bytes (its first N), made once.
const std::vector<guint8>& answer_bytes(std::size_t length) {
    static std::vector<guint8> bytes;
    while (bytes.size() < length) bytes.push_back(static_cast<guint8>(bytes.size() * 7));
    return bytes;
}

// Answers waiting to be fetched, by id.
std::map<std::string, GBytes*>& pending_answers() {
    static std::map<std::string, GBytes*> pending;
    return pending;
}

// "/echo" answers with the request's own body (the bare round trip of some
// bytes), "/take?<id>" with the bytes stored under that id; every other path
// with the fixed body.
void on_scheme_request(WebKitURISchemeRequest* request, gpointer) {
    GInputStream* stream = nullptr;
    gint64 length = sizeof kFixedBody - 1;
    const char* path = webkit_uri_scheme_request_get_path(request);
    const bool echo = g_strcmp0(path, "/echo") == 0;
    const bool take = g_strcmp0(path, "/take") == 0;
    if (take) {
        const char* uri = webkit_uri_scheme_request_get_uri(request);
        const char* query = std::strchr(uri, '?');
        auto found = pending_answers().find(query ? query + 1 : "");
        GBytes* bytes = found == pending_answers().end() ? g_bytes_new(nullptr, 0) : found->second;
        if (found != pending_answers().end()) pending_answers().erase(found);
        length = static_cast<gint64>(g_bytes_get_size(bytes));
        stream = g_memory_input_stream_new_from_bytes(bytes);
        g_bytes_unref(bytes);
    } else if (echo) {
        GByteArray* body = g_byte_array_new();
        if (GInputStream* in = webkit_uri_scheme_request_get_http_body(request)) {
            guint8 chunk[65536];
            gssize n = 0;
            while ((n = g_input_stream_read(in, chunk, sizeof chunk, nullptr, nullptr)) > 0) {
                g_byte_array_append(body, chunk, static_cast<guint>(n));
            }
            g_object_unref(in);
        }
        length = body->len;
        GBytes* bytes = g_byte_array_free_to_bytes(body);
        stream = g_memory_input_stream_new_from_bytes(bytes);
        g_bytes_unref(bytes);
    } else {
        stream = g_memory_input_stream_new_from_data(kFixedBody, sizeof kFixedBody - 1, nullptr);
    }
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
    webkit_uri_scheme_response_set_content_type(
        response, echo || take ? "application/octet-stream" : "application/json");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
    soup_message_headers_append(headers, "Access-Control-Allow-Headers", "*");
    soup_message_headers_append(headers, "Access-Control-Allow-Methods", "POST, OPTIONS");
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto* view = static_cast<WebKitWebView*>(data);
    char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
    // The message is a callback number; answer it the way a host would.
    char* script = g_strdup_printf("window.bareReply(%ld)", std::strtol(text, nullptr, 10));
    webkit_web_view_evaluate_javascript(view, script, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    g_free(script);
    g_free(text);
}

gboolean on_reply_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                          gpointer) {
    JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), kFixedBody);
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    return TRUE;
}

// "b64:N": N bytes as one base64 text, encoded for each answer as a host
// does; "put:N": N bytes stored for "/take", answered with their id.
gboolean on_bytes_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                          gpointer) {
    JSCContext* context = jsc_value_get_context(value);
    char* text = jsc_value_to_string(value);
    const std::size_t length = std::strlen(text) > 4 ? std::strtoul(text + 4, nullptr, 10) : 0;
    const std::vector<guint8>& bytes = answer_bytes(length);
    JSCValue* answer = nullptr;
    if (g_str_has_prefix(text, "b64:")) {
        gchar* encoded = g_base64_encode(bytes.data(), length);
        GBytes* utf8 = g_bytes_new_take(encoded, std::strlen(encoded));
        answer = jsc_value_new_string_from_bytes(context, utf8);
        g_bytes_unref(utf8);
    } else {
        static unsigned long next_id = 0;
        const std::string id = std::to_string(++next_id);
        pending_answers()[id] = g_bytes_new(bytes.data(), length);
        answer = jsc_value_new_string(context, id.c_str());
    }
    g_free(text);
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    if (argc < 2) {
        g_printerr("usage: bare_webview <url>\n");
        return 2;
    }
    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(context, "barebridge", on_scheme_request, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "barebridge");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "barebridge");

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "bare");
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 720);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                              "user-content-manager", content, nullptr));
    g_signal_connect(content, "script-message-received::bare", G_CALLBACK(on_script_message), view);
    webkit_user_content_manager_register_script_message_handler(content, "bare");
    g_signal_connect(content, "script-message-with-reply-received::barereply",
                     G_CALLBACK(on_reply_message), nullptr);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "barereply", nullptr);
    g_signal_connect(content, "script-message-with-reply-received::bareworld",
                     G_CALLBACK(on_reply_message), nullptr);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "bareworld",
                                                                           "bareworld");
    g_signal_connect(content, "script-message-with-reply-received::barebytes",
                     G_CALLBACK(on_bytes_message), nullptr);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "barebytes", nullptr);
    g_signal_connect(content, "script-message-with-reply-received::barebytesworld",
                     G_CALLBACK(on_bytes_message), nullptr);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "barebytesworld",
                                                                           "bareworld");
    WebKitUserScript* relay = webkit_user_script_new_for_world(
        kIsolatedRelay, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
        "bareworld", nullptr, nullptr);
    webkit_user_content_manager_add_script(content, relay);
    webkit_user_script_unref(relay);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    gtk_main();
    return 0;
}
