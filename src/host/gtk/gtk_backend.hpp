// The GTK 3 + WebKitGTK backend: the GTK main loop, one WebKit web context
// shared by every window, and the process services the core needs.
#pragma once

#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "host/backend.hpp"
#include "host/gtk/gobject_ptr.hpp"

namespace veloria::host::gtk {

class GtkGameWindow;

class GtkBackend final : public Backend {
public:
    // `identifier` names the per-user profile folder under the XDG data
    // directory.
    explicit GtkBackend(std::string identifier);
    ~GtkBackend() override;

    Result<void> create_event_loop() override;
    int run(std::function<void()> on_ready) override;
    void quit(int status) override;
    void post(std::function<void()> task) override;

    std::string channel_script() const override;
    std::string scheme_origin(std::string_view scheme) const override;

    Result<std::unique_ptr<Window>> create_window(const WindowPlan& plan,
                                                  HostSink& sink) override;

    Result<void> random_bytes(std::span<std::uint8_t> out) override;

    Result<std::string> platform_folder(PlatformFolder folder) const override;
    Result<RgbaImage> decode_image(ImageFormat format, std::span<const std::uint8_t> bytes,
                                   std::uint64_t max_pixel_bytes) const override;

    // Window bookkeeping, so scheme requests and downloads find their window.
    void attach(WebKitWebView* view, GtkGameWindow* window);
    void detach(WebKitWebView* view);
    GtkGameWindow* window_of(WebKitWebView* view) const;

private:
    Result<WebKitWebContext*> web_context();
    void register_scheme(const std::string& scheme);
    void set_application_icon();

    std::string identifier_;
    bool loop_created_ = false;
    bool running_ = false;
    bool quit_requested_ = false;
    int exit_status_ = 0;
    GObjectPtr<WebKitWebContext> context_;
    std::set<std::string> schemes_;
    std::map<WebKitWebView*, GtkGameWindow*> windows_;
};

}  // namespace veloria::host::gtk
