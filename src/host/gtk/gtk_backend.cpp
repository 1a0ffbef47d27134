/*
 * Runs the GTK main loop and ties web views to their windows through one shared WebKit context.
 * create_event_loop has to succeed before create_window, which makes the context on first use,
 * registers the plan's schemes on it and then builds the window. WebKit's callbacks arrive with a
 * web view; window_of turns that into a window through the map that attach and detach keep, and
 * scheme requests go on to that window's sink. Tasks given to post or post_delayed move to the
 * heap, run from the main loop and are freed by GLib's destroy notify.
 */
#include "host/gtk/gtk_backend.hpp"

#include <gtk/gtk.h>
#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "host/gtk/callback_guard.hpp"
#include "host/gtk/gtk_folders.hpp"
#include "host/gtk/gtk_scripts.hpp"
#include "host/gtk/gtk_window.hpp"
#include "host/gtk/page_requests.hpp"
#include "host/gtk/pixbuf_decoder.hpp"
#include "host/gtk/relay_channel.hpp"
#include "host/gtk/scheme_exchange.hpp"
#include "host/gtk/web_environment.hpp"
#include "host/gtk/window_behaviours.hpp"

namespace veloria::host::gtk {
namespace {

// One pending scheme request. If the core drops its responder without
// answering, the request still ends (with an error) instead of hanging.
class PendingRequest {
public:
    // Takes a reference of its own, because the answer may come after WebKit's callback has
    // returned.
    explicit PendingRequest(WebKitURISchemeRequest* request) : request_(retain(request)) {}
    PendingRequest(const PendingRequest&) = delete;
    PendingRequest& operator=(const PendingRequest&) = delete;
    // Runs when the last copy of the responder is gone.
    ~PendingRequest() {
        if (request_) {
            fail_scheme_request(request_.get(), "the host gave no answer");
        }
    }
    // The first answer wins: the reset empties request_, so a later call and the destructor both
    // find nothing to answer.
    void finish(SchemeResponse response) {
        if (request_) {
            finish_scheme_request(request_.get(), std::move(response));
            request_.reset();
        }
    }

private:
    GObjectPtr<WebKitURISchemeRequest> request_;
};

struct SchemeContext {
    GtkBackend* backend;
    std::string scheme;
};

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* context = static_cast<SchemeContext*>(data);
    guarded("scheme request", [&] {
        GtkGameWindow* window =
            context->backend->window_of(webkit_uri_scheme_request_get_web_view(request));
        if (!window) {
            fail_scheme_request(request, "no window holds this web view");
            return;
        }
        // Shared because std::function needs a copyable callable and PendingRequest cannot be
        // copied. If scheme_request throws without having kept a copy, unwinding destroys the
        // request and so fails it.
        auto pending = std::make_shared<PendingRequest>(request);
        window->sink().scheme_request(
            window->label(), context->scheme, read_scheme_request(request),
            [pending](SchemeResponse response) { pending->finish(std::move(response)); });
    });
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    auto* backend = static_cast<GtkBackend*>(data);
    guarded("download", [&] {
        if (backend->window_of(webkit_download_get_web_view(download))) {
            accept_download(download);
        }
    });
}

// Returning G_SOURCE_REMOVE makes the source fire once. GLib then calls free_posted, which also
// frees the task if the source is destroyed before it ran.
gboolean run_posted(gpointer data) {
    guarded("posted task", [&] { (*static_cast<std::function<void()>*>(data))(); });
    return G_SOURCE_REMOVE;
}

void free_posted(gpointer data) {
    std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(data));
}

}  // namespace

GtkBackend::GtkBackend(std::string identifier, bool reply_channel)
    : identifier_(std::move(identifier)), reply_channel_(reply_channel) {}

// Windows without an icon of their own show the application's, at whichever
// of the drawn sizes the window manager picks.
void GtkBackend::set_application_icon() {
    // The list holds bare pointers, so icons must stay alive until GTK has taken its own
    // references; g_list_free then frees the nodes only.
    const auto icons = application_icons();
    GList* list = nullptr;
    for (const auto& icon : icons) list = g_list_append(list, icon.get());
    gtk_window_set_default_icon_list(list);
    g_list_free(list);
}

GtkBackend::~GtkBackend() = default;

// gtk_init_check reports a missing display, where gtk_init would end the process. loop_created_ is
// set last, so a failed attempt can be repeated.
Result<void> GtkBackend::create_event_loop() {
    if (loop_created_) {
        return make_error("the event loop exists already");
    }
    if (!gtk_init_check(nullptr, nullptr)) {
        return make_error("cannot open a display for GTK");
    }
    follow_desktop_colour_scheme();
    set_application_icon();
    loop_created_ = true;
    return {};
}

// on_ready is queued, not called, so it runs inside the loop and may call quit itself. After an
// earlier quit(3) the loop is never entered and 3 is returned at once.
int GtkBackend::run(std::function<void()> on_ready) {
    if (on_ready) {
        post(std::move(on_ready));
    }
    if (!quit_requested_) {
        running_ = true;
        gtk_main();
        running_ = false;
    }
    return exit_status_;
}

// The flag covers a quit before run, gtk_main_quit one during it. With several calls the last
// status counts.
void GtkBackend::quit(int status) {
    exit_status_ = status;
    quit_requested_ = true;
    if (running_ && gtk_main_level() > 0) {
        gtk_main_quit();
    }
}

// The default priority puts tasks level with GDK's events; the usual idle priority would leave
// them waiting behind events and redraws.
void GtkBackend::post(std::function<void()> task) {
    auto owned = std::make_unique<std::function<void()>>(std::move(task));
    // g_idle_add is safe from any thread and never runs the task inline.
    g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, owned.release(), free_posted);
}

void GtkBackend::post_delayed(std::chrono::milliseconds delay, std::function<void()> task) {
    auto owned = std::make_unique<std::function<void()>>(std::move(task));
    g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), run_posted,
                       owned.release(), free_posted);
}

std::string GtkBackend::channel_script() const { return std::string(scripts::channel()); }

std::optional<IsolatedChannel> GtkBackend::isolated_channel() const {
    return IsolatedChannel{kBridgeWorld, std::string(scripts::isolated_bridge())};
}

std::string GtkBackend::scheme_origin(std::string_view scheme) const {
    return std::string(scheme) + "://localhost";
}

// Only success is cached: if the profile folders cannot be prepared, context_ stays empty and the
// next window tries again.
Result<WebKitWebContext*> GtkBackend::web_context() {
    if (context_) {
        return context_.get();
    }
    auto folders = prepare_profile_folders(identifier_);
    if (!folders) {
        return make_error("failed to create webview: " + folders.error().message);
    }
    auto manager = adopt(webkit_website_data_manager_new(
        "base-data-directory", folders->data.c_str(), "base-cache-directory",
        folders->cache.c_str(), nullptr));
    context_ = adopt(webkit_web_context_new_with_website_data_manager(manager.get()));
    const std::vector<std::string> languages = language_tags_from_locale();
    if (!languages.empty()) {
        // The entries point into the strings of languages, which must outlive the call, and WebKit
        // finds the end of the list by the null entry.
        std::vector<const gchar*> list;
        for (const std::string& tag : languages) {
            list.push_back(tag.c_str());
        }
        list.push_back(nullptr);
        webkit_web_context_set_preferred_languages(context_.get(), list.data());
    }
    g_signal_connect(context_.get(), "download-started", G_CALLBACK(on_download_started), this);
    return context_.get();
}

// Needs context_ to be set, which create_window ensures by calling web_context first. A scheme
// that several windows name is registered once; the set filters out the repeats.
void GtkBackend::register_scheme(const std::string& scheme) {
    if (!schemes_.insert(scheme).second) {
        return;
    }
    // The web context keeps the scheme for its whole life, so its data does too.
    auto data = std::make_unique<SchemeContext>(SchemeContext{this, scheme});
    webkit_web_context_register_uri_scheme(
        context_.get(), scheme.c_str(), on_scheme_request, data.release(),
        [](gpointer p) { std::unique_ptr<SchemeContext> owned(static_cast<SchemeContext*>(p)); });
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
    // Secure, or requests from https pages never reach the handler; CORS
    // enabled, so those pages may read the answers the core allows them.
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

Result<std::unique_ptr<Window>> GtkBackend::create_window(const WindowPlan& plan,
                                                          HostSink& sink) {
    if (!loop_created_) {
        return make_error("failed to create window");
    }
    auto context = web_context();
    if (!context) {
        return context.error();
    }
    // Before the window is made, so that its web view can already load from these schemes.
    for (const std::string& scheme : plan.schemes) {
        register_scheme(scheme);
    }
    auto window = GtkGameWindow::create(*this, *context, plan, sink);
    if (!window) {
        return window.error();
    }
    return std::unique_ptr<Window>(std::move(*window));
}

// getrandom may deliver less than asked: if 256 of 1000 bytes arrive, the next round asks for 744
// at offset 256. An interrupted call leaves filled as it was and is repeated. An empty span
// succeeds without a call.
Result<void> GtkBackend::random_bytes(std::span<std::uint8_t> out) {
    std::size_t filled = 0;
    while (filled < out.size()) {
        const ssize_t n = getrandom(out.data() + filled, out.size() - filled, 0);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return make_error(std::string("getrandom failed: ") + std::strerror(errno));
        }
        filled += static_cast<std::size_t>(n);
    }
    return {};
}

// The map owns neither side, so a window has to be detached before it is destroyed, or window_of
// would hand out a dangling pointer.
void GtkBackend::attach(WebKitWebView* view, GtkGameWindow* window) { windows_[view] = window; }

void GtkBackend::detach(WebKitWebView* view) { windows_.erase(view); }

GtkGameWindow* GtkBackend::window_of(WebKitWebView* view) const {
    const auto it = windows_.find(view);
    return it == windows_.end() ? nullptr : it->second;
}

Result<std::string> GtkBackend::platform_folder(PlatformFolder folder) const {
    return linux_folder(folder);
}

Result<RgbaImage> GtkBackend::decode_image(ImageFormat format, std::span<const std::uint8_t> bytes,
                                           std::uint64_t max_pixel_bytes) const {
    return decode_with_pixbuf(format, bytes, max_pixel_bytes);
}

}  // namespace veloria::host::gtk
