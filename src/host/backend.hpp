// The seam between the portable host core and a platform backend.
//
// The core owns policy (labels, permissions, bridge answers, events); a
// backend only translates between its engine and these interfaces. Every call
// in either direction happens on the event-loop thread unless it says
// otherwise.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/image_format.hpp"
#include "host/known_folders.hpp"
#include "support/result.hpp"

namespace veloria::host {

struct LogicalSize {
    int width = 0;
    int height = 0;
};

struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4, rows top to bottom
};

// A script run at the creation of every document, before the document's own.
struct DocumentScript {
    std::string source;
    bool main_frame_only = false;  // kept, but backends run every script in all frames
};

struct HttpHeader {
    std::string name;
    std::string value;
};

// A request to one of the host schemes. `url` is in scheme form:
// "<scheme>://localhost/<path>[?query]", whatever form the engine used.
struct SchemeRequest {
    std::string method;
    std::string url;
    std::vector<HttpHeader> headers;  // as the engine reports them (Origin included)
    std::vector<std::uint8_t> body;
};

struct SchemeResponse {
    int status = 200;
    std::vector<HttpHeader> headers;  // in order
    std::vector<std::uint8_t> body;
};

// Completes a scheme request; called exactly once, on the event-loop thread,
// possibly after the handler has returned.
using SchemeResponder = std::function<void(SchemeResponse)>;

// Evaluates a script in the document that sent a channel message.
using ScriptSink = std::function<void(std::string script)>;

enum class DragKind { Enter, Over, Drop, Leave };

struct DragEvent {
    DragKind kind = DragKind::Enter;
    std::vector<std::string> paths;  // empty for Over and Leave
    double x = 0;                    // cursor position in logical pixels, client area
    double y = 0;
};

// What the core asks a backend to create: one window with one web view.
struct WindowPlan {
    std::string label;
    std::string url;  // the page, as an absolute URL
    std::string title;
    LogicalSize inner_size{1280, 720};
    std::optional<LogicalSize> min_inner_size;
    std::optional<LogicalSize> max_inner_size;
    bool centred = false;
    bool fullscreen = false;
    bool decorations = true;
    bool resizable = true;
    bool focused = true;
    std::optional<RgbaImage> icon;
    // The full, ordered list: the core's own scripts first, then the window's.
    std::vector<DocumentScript> scripts;
    // The host schemes to register with the web view (asset scheme first).
    std::vector<std::string> schemes;
};

// The core as a backend sees it.
class HostSink {
public:
    virtual ~HostSink() = default;

    // A request to a host scheme from the web view of the window `label`.
    virtual void scheme_request(std::string_view label, std::string_view scheme,
                                SchemeRequest request, SchemeResponder respond) = 0;

    // A text posted through the channel object. `source_url` is the sending
    // document's URL (or origin) as the engine reports it; absent when the
    // engine cannot tell. `reply` evaluates script in that document.
    virtual void channel_message(std::string_view label, std::string_view text,
                                 std::optional<std::string> source_url, ScriptSink reply) = 0;

    // The user asked to close the window. True: the backend destroys it now;
    // false: the close is cancelled (a page decides).
    virtual bool close_requested(std::string_view label) = 0;

    // The native window is gone.
    virtual void window_destroyed(std::string_view label) = 0;

    // An outside drag carrying files moved over the web view.
    virtual void drag_event(std::string_view label, const DragEvent& event) = 0;

    // A new top-level document committed in the web view of window `label`
    // (a navigation, a reload, a restarted renderer): what the previous page
    // held in the host goes with it.
    virtual void document_committed(std::string_view label) = 0;
};

// A backend window and its web view, owned by the core.
class Window {
public:
    virtual ~Window() = default;

    virtual bool is_fullscreen() const = 0;
    virtual Result<void> set_fullscreen(bool on) = 0;
    virtual Result<void> set_decorations(bool on) = 0;
    virtual Result<void> center() = 0;
    // Destroys the native window; the backend then reports window_destroyed.
    virtual void destroy() = 0;
    virtual void hide() = 0;

    // Evaluates script in the top-level document of the web view (events).
    virtual void evaluate_script(std::string script) = 0;
};

// A platform: event loop, windows and the few process services the core needs.
class Backend {
public:
    virtual ~Backend() = default;

    // Creates the event loop on the calling thread (the main thread).
    virtual Result<void> create_event_loop() = 0;
    // Runs the loop; calls on_ready once before the first message. Returns the
    // exit status once quit() has been called.
    virtual int run(std::function<void()> on_ready) = 0;
    // Ends the loop after the current pass with `status`.
    virtual void quit(int status) = 0;
    // Thread-safe: runs `task` on the event-loop thread.
    virtual void post(std::function<void()> task) = 0;

    // The channel object's script for this engine (defines window.ipc).
    virtual std::string channel_script() const = 0;
    // How pages address a host scheme: "http://<scheme>.localhost" on one
    // engine, "<scheme>://localhost" on another. No trailing slash.
    virtual std::string scheme_origin(std::string_view scheme) const = 0;

    // Creates the window and its web view; returns once both exist (or failed).
    virtual Result<std::unique_ptr<Window>> create_window(const WindowPlan& plan,
                                                          HostSink& sink) = 0;

    // Fills `out` from the operating system's cryptographic random source.
    virtual Result<void> random_bytes(std::span<std::uint8_t> out) = 0;

    // Images and folders (plugin:image, plugin:path).
    // The platform's own path of `folder`, absolute; an error naming the
    // folder when the system has none.
    virtual Result<std::string> platform_folder(PlatformFolder folder) const = 0;
    // Decodes `bytes` of `format` into RGBA with the platform's decoder (the
    // first frame; the largest image of an icon). Reads the dimensions first
    // and fails, before allocating the pixels, when they would take more than
    // `max_pixel_bytes`. Thread-safe: runs on pool workers.
    virtual Result<RgbaImage> decode_image(ImageFormat format, std::span<const std::uint8_t> bytes,
                                           std::uint64_t max_pixel_bytes) const = 0;
};

}  // namespace veloria::host
