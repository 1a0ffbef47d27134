/*
 * Copies a custom-scheme request out of WebKit into plain values, and builds WebKit's response
 * from the core's. Reading leaves the request open; it is ended later, either with a response or
 * with an error. No function here takes a reference to the request, so the caller has to keep it
 * alive from reading to finishing.
 */
#include "host/gtk/scheme_exchange.hpp"

#include <strings.h>

#include <algorithm>

#include "host/gtk/gobject_ptr.hpp"

namespace veloria::host::gtk {
namespace {

std::vector<std::uint8_t> read_body(GInputStream* stream) {
    std::vector<std::uint8_t> body;
    if (!stream) {
        return body;
    }
    // The engine hands over a body it already holds in memory, so reading it
    // here does not wait on the page.
    std::uint8_t chunk[16384];
    while (body.size() < kSchemeBodyReadLimit) {
        // The last read is cut to the room left, so the body never grows past the limit: with 10
        // bytes left it asks for 10, not 16384.
        const gsize want = std::min<gsize>(sizeof chunk, kSchemeBodyReadLimit - body.size());
        gssize n = g_input_stream_read(stream, chunk, want, nullptr, nullptr);
        if (n <= 0) {
            break;
        }
        body.insert(body.end(), chunk, chunk + n);
    }
    return body;
}

}  // namespace

SchemeRequest read_scheme_request(WebKitURISchemeRequest* request) {
    SchemeRequest out;
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    out.method = method ? method : "GET";
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    out.url = uri ? uri : "";
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
        soup_message_headers_foreach(
            headers,
            [](const char* name, const char* value, gpointer data) {
                // The lambda captures nothing, as libsoup takes a plain C callback; the list
                // travels as user data. A header sent twice gives two entries, in the order they
                // came.
                static_cast<std::vector<HttpHeader>*>(data)->push_back({name, value});
            },
            &out.headers);
    }
    // The stream comes with a reference that is ours to drop. A request without a body gives null,
    // which read_body turns into an empty one.
    auto body = adopt(webkit_uri_scheme_request_get_http_body(request));
    out.body = read_body(body.get());
    return out;
}

void finish_scheme_request(WebKitURISchemeRequest* request, SchemeResponse response) {
    const gsize length = response.body.size();
    GBytes* bytes = g_bytes_new(response.body.data(), length);
    auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes));
    // The stream keeps its own reference to the bytes, so ours can go at once.
    g_bytes_unref(bytes);
    auto reply = adopt(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(length)));
    webkit_uri_scheme_response_set_status(reply.get(), static_cast<guint>(response.status),
                                          nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const HttpHeader& header : response.headers) {
        // Header names ignore case, so "content-type" matches too. WebKit takes the content type
        // through a call of its own; the header is also kept in the list below.
        if (strcasecmp(header.name.c_str(), "Content-Type") == 0) {
            webkit_uri_scheme_response_set_content_type(reply.get(), header.value.c_str());
        }
        soup_message_headers_append(headers, header.name.c_str(), header.value.c_str());
    }
    // Takes over the headers.
    webkit_uri_scheme_response_set_http_headers(reply.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, reply.get());
}

void fail_scheme_request(WebKitURISchemeRequest* request, const char* message) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CLOSED, message);
    webkit_uri_scheme_request_finish_error(request, error);
    // WebKit does not take over the error, so it is freed here.
    g_error_free(error);
}

}  // namespace veloria::host::gtk
