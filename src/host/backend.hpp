// The seam between the portable host core and a platform backend.
//
// The core owns policy (labels, permissions, bridge answers, events); a
// backend only translates between its engine and these interfaces. Every call
// in either direction happens on the event-loop thread unless it says
// otherwise.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.hpp"

namespace veloria::host {

// Why a top-level load ended without a document, as a backend classifies
// its engine's error.
enum class LoadFailure {
    Cancelled,    // stopped, replaced by another navigation, or turned into a download
    Unreachable,  // no network, name not resolved, connection refused or lost, timeout
    Insecure,     // the TLS handshake or the server's certificate failed
    Other,        // anything else the engine reports; its own page stays
};

// Folders the platform reports (Backend::platform_folder).
enum class PlatformFolder {
    Home,
    Desktop,
    Documents,
    Downloads,
    Pictures,
    Music,
    Videos,
    Public,
    Templates,
    Fonts,
    Config,
    Data,
    LocalData,
    Cache,
    Temp,
    Runtime,
    Executable,  // the folder holding the running executable
    Log,
};

// The image formats pages may hand the host, told apart by their first bytes.
enum class ImageFormat { Png, Jpeg, Gif, Bmp, Ico };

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
    // Empty: the page's own script world. Otherwise the isolated script world
    // of that name, which shares the frame's DOM but none of its globals.
    std::string world;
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

// Backends read at most this much of a scheme request's body: one byte past
// the bridge's limit, enough for the core to refuse an oversized body without
// the host ever holding the rest of it.
inline constexpr std::size_t kSchemeBodyReadLimit = 32 * 1024 * 1024 + 1;
// Likewise for a text posted through the channel object: its length is
// checked first, and at most this much of it is copied (the head comes first,
// so the core can still answer the call's error).
inline constexpr std::size_t kChannelTextReadLimit = 4096 + (32 * 1024 * 1024 + 2) / 3 * 4 + 1;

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

// A bridge call relayed by the host's script in one frame's isolated script
// world, which page scripts cannot reach: `key` and `origin` come from that
// world, `origin` being the frame's own ("null" when opaque); `text` is the
// JSON call {cmd, callback, error, payload} handed over by the page scripts.
struct RelayedCall {
    std::string key;
    std::string origin;
    std::string text;
    // Whether that world's frame is its web view's top-level document, as
    // the isolated world itself computed it.
    bool top_document = false;
};

// Whether a call came from the web view's top-level document or from a
// frame, as far as the engine can tell.
enum class FrameRole { Unknown, Top, Frame };

// How the core answers a relayed call, in that frame only.
struct RelayAnswer {
    enum class Kind {
        Answer,      // `text`: JSON {id, value} or {id, bytes} for the page scripts
        Unreadable,  // `text`: why; the call fails with it
        None,        // no answer (wrong key, or the page has gone)
    };
    Kind kind = Kind::None;
    std::string text;
};
using RelayReply = std::function<void(RelayAnswer)>;

// An engine whose host scripts keep the key in an isolated script world and
// relay page calls from there (docs/bridge.md).
struct IsolatedChannel {
    std::string world;            // the world's name
    std::string script_template;  // run there in every frame; the key and bridge
                                  // origin are filled in like the invoke script's
};

enum class DragKind { Enter, Over, Drop, Leave };

struct DragEvent {
    DragKind kind = DragKind::Enter;
    std::vector<std::string> paths;  // empty for Over and Leave
    double x = 0;                    // cursor position in logical pixels, client area
    double y = 0;
};

// ---- Window geometry, monitors and theme ------------------------------------
// Screen coordinates and sizes in physical pixels. A scale factor is the
// window's (or monitor's) DPI / 96.

struct PhysicalPosition {
    int x = 0;
    int y = 0;
    bool operator==(const PhysicalPosition&) const = default;
};

struct PhysicalSize {
    int width = 0;
    int height = 0;
    bool operator==(const PhysicalSize&) const = default;
};

struct ScreenRect {
    PhysicalPosition position;
    PhysicalSize size;
    bool operator==(const ScreenRect&) const = default;
    bool contains(PhysicalPosition point) const {
        return point.x >= position.x && point.y >= position.y &&
               point.x - position.x < size.width && point.y - position.y < size.height;
    }
};

struct MonitorInfo {
    std::string name;
    ScreenRect area;
    ScreenRect work_area;  // the area less task bars and panels
    double scale_factor = 1.0;
    bool operator==(const MonitorInfo&) const = default;
};

enum class Theme { Light, Dark };

// The window's states as the native window reports them at the moment asked.
struct WindowState {
    bool maximized = false;
    bool minimized = false;
    bool focused = false;
    bool decorated = false;
    bool resizable = false;
    bool enabled = false;
    bool maximizable = false;
    bool minimizable = false;
    bool closable = false;
    bool visible = false;
    bool always_on_top = false;
};

struct WindowGeometry {
    ScreenRect inner;  // the client area on screen
    ScreenRect outer;  // the window with its frame
    double scale_factor = 1.0;
};

// The display side of a platform: what does not belong to one window.
class Platform {
public:
    virtual ~Platform() = default;
    // Every monitor of the desktop; empty when the platform cannot tell.
    virtual std::vector<MonitorInfo> monitors() const = 0;
    virtual PhysicalPosition cursor_position() const = 0;
    // The system's light or dark preference, by the rule that also picks the
    // web view's colour scheme.
    virtual Theme theme() const = 0;
};
// ---- end of window geometry, monitors and theme -----------------------------

// How a window is made: what a program asks the host for (WindowRequest)
// and what the core hands a backend (WindowPlan) share these.
struct WindowOptions {
    // Letters and digits, '-', '/', ':' and '_'; unique among open windows.
    std::string label;
    std::string title;
    LogicalSize inner_size{800, 600};
    std::optional<LogicalSize> min_inner_size;
    std::optional<LogicalSize> max_inner_size;
    bool centred = false;
    bool fullscreen = false;
    bool decorations = true;
    bool resizable = true;
    bool focused = true;
    // Absent in a request: the application's default window icon, if any.
    std::optional<RgbaImage> icon;
};

// What the core asks a backend to create: one window with one web view.
struct WindowPlan : WindowOptions {
    std::string url;  // the page, as an absolute URL
    // The full, ordered list: the core's own scripts first, then the window's.
    std::vector<DocumentScript> scripts;
    // The host schemes to register with the web view (asset scheme first).
    std::vector<std::string> schemes;
};

// ---- Native menus ------------------------------------------------------
// The core keeps the menu model; a backend shows a snapshot of it and
// reports which item the player picked by the number the core gave it.

struct LogicalPoint {
    double x = 0;
    double y = 0;
};

// What a predefined item does that only the backend can do.
enum class MenuAction { None, Cut, Copy, Paste, SelectAll, Undo, Redo, Minimize, Maximize };

struct MenuAccelerator {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool super = false;
    // "A".."Z", "0".."9", "F1".."F24" or a named key: Enter, Tab, Space,
    // Escape, Backspace, Delete, Insert, Home, End, PageUp, PageDown, Up,
    // Down, Left, Right, Plus, Minus, Comma, Period.
    std::string key;
    std::string label;  // as shown beside the item, "Ctrl+Shift+S"
};

struct NativeMenuItem {
    enum class Kind { Normal, Check, Separator, Submenu };
    Kind kind = Kind::Normal;
    std::uint32_t command = 0;  // reported when picked; 0 for separators and submenus
    std::string text;
    bool enabled = true;
    bool checked = false;
    // Absent, or handled by the web view itself (edit items): the key is
    // then not claimed and reaches the page.
    std::optional<MenuAccelerator> accelerator;
    bool claims_accelerator = true;
    // Already at the size menus draw; shared with the model, never copied.
    std::shared_ptr<const RgbaImage> icon;
    std::vector<NativeMenuItem> children;  // Submenu
};

struct NativeMenu {
    std::vector<NativeMenuItem> items;
};

// The menus of one window.
class MenuSurface {
public:
    virtual ~MenuSurface() = default;
    // Shows `menu` as the window's menu bar, replacing any, or removes the
    // bar (nullopt). The bar shows while the window is framed and not
    // fullscreen; its accelerators act while the window has focus.
    virtual Result<void> set_menu_bar(std::optional<NativeMenu> menu) = 0;
    // Shows `menu` as a context menu at `at` (logical pixels in the client
    // area) or at the cursor. Returns without waiting for the player.
    virtual Result<void> popup_menu(NativeMenu menu, std::optional<LogicalPoint> at) = 0;
    // Whether a context menu asked for is still waiting to show or showing.
    virtual bool popup_showing() const = 0;
    // Changes the text, enabled and checked state and icon of the bar's item
    // numbered `command` in place. An error: the caller rebuilds the bar.
    virtual Result<void> update_bar_item(std::uint32_t command, const NativeMenuItem& item) {
        (void)command, (void)item;
        return make_error("this surface rebuilds its bar for every change");
    }
    // Does an edit action in the web view or a window action.
    virtual void perform(MenuAction action) = 0;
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
    // The same, from an engine that knows whether the sender is the top-level
    // document or a frame. A sink that makes no use of that hears the plain
    // message.
    virtual void channel_message_from(std::string_view label, FrameRole role, std::string_view text,
                                      std::optional<std::string> source_url, ScriptSink reply) {
        (void)role;
        channel_message(label, text, std::move(source_url), std::move(reply));
    }

    // The user asked to close the window. True: the backend destroys it now;
    // false: the close is cancelled (a page decides).
    virtual bool close_requested(std::string_view label) = 0;

    // The native window is gone.
    virtual void window_destroyed(std::string_view label) = 0;

    // An outside drag carrying files moved over the web view.
    virtual void drag_event(std::string_view label, const DragEvent& event) = 0;

    // A new top-level document committed in the web view of window `label`
    // (a navigation, a reload, a restarted renderer): what the previous page
    // held in the host goes with it. `url` is the new document's URL as the
    // engine reports it (empty if it cannot tell).
    virtual void document_committed(std::string_view label, std::string_view url = {}) = 0;

    // The engine's renderer of the web view of `label` died (crashed, was
    // killed, or hangs). `page_url`: what it showed, as far as the engine knows.
    // A sink that does not recover pages ignores both reports.
    virtual void renderer_gone(std::string_view /*label*/, std::string_view /*page_url*/) {}
    // The web view of `label` let its page go for good while the window stays
    // (the page called `window.close()`, or the engine closed the web view):
    // what the page held is released and nothing waits on it any more.
    virtual void page_closed(std::string_view /*label*/) {}
    // The page of `label` stopped answering (false) or answers again (true):
    // while it does not, it holds no close.
    virtual void page_responsive(std::string_view /*label*/, bool /*responsive*/) {}
    // A top-level navigation to `url` ended without a document. True when
    // the core put a page of its own in place of the engine's error page.
    virtual bool load_failed(std::string_view /*label*/, std::string_view /*url*/, LoadFailure /*failure*/) {
        return false;
    }
    // ---- Window changes, reported as they happen; the core coalesces them.
    virtual void window_resized(std::string_view label, PhysicalSize inner_size) = 0;
    virtual void window_moved(std::string_view label, PhysicalPosition outer_position) = 0;
    virtual void window_focus_changed(std::string_view label, bool focused) = 0;
    virtual void window_scale_changed(std::string_view label, double scale_factor,
                                      PhysicalSize inner_size) = 0;
    // The system theme changed while the window was open.
    virtual void theme_changed(std::string_view label, Theme theme) = 0;

    // ---- Native menus ----
    // The player picked the item numbered `command` in a menu of window
    // `label` (by mouse, keyboard or accelerator).
    virtual void menu_command(std::string_view label, std::uint32_t command) {
        (void)label;
        (void)command;
    }

    // A call relayed from a frame's isolated world (IsolatedChannel). `reply`
    // is called exactly once, on the event-loop thread.
    virtual void relayed_call(std::string_view label, RelayedCall call, RelayReply reply) {
        (void)label, (void)call;
        reply(RelayAnswer{RelayAnswer::Kind::Unreadable, "this host takes no relayed calls"});
    }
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

    // Reloads the page the web view shows (a new renderer if the old one died).
    virtual void reload() = 0;
    // Shows the host's own `html` in place of the page at `url`.
    virtual void show_builtin_page(const std::string& html, const std::string& url) = 0;
    // ---- Queries of the native window, and the maximize toggle.
    virtual WindowState state() const = 0;
    virtual WindowGeometry geometry() const = 0;
    virtual std::string title() const = 0;
    // The monitor that holds most of the window; nothing when none does.
    virtual std::optional<MonitorInfo> current_monitor() const = 0;
    // The web view's bounds in the window's client area; nothing once the
    // page closed its web view.
    virtual std::optional<ScreenRect> webview_bounds() const = 0;
    virtual Result<void> set_maximized(bool on) = 0;

    // ---- Native menus ----
    // The window's menus; null where the backend has none.
    virtual MenuSurface* menus() { return nullptr; }

#ifdef VELORIA_DEVELOPER_BUILD
    // Developer build: opens the engine's developer tools for the web view,
    // or closes them when they are open.
    virtual Result<void> toggle_devtools() { return make_error("this web view has no developer tools"); }
#endif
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
    // The isolated-world channel, on an engine that has one; the page
    // scripts then relay their calls to it and never hold the key.
    virtual std::optional<IsolatedChannel> isolated_channel() const { return std::nullopt; }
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
    // ---- Monitors, cursor and theme; and work that waits a little.
    virtual const Platform& platform() const = 0;
    // Called on the event-loop thread: runs `task` there once `delay` has
    // passed.
    virtual void post_delayed(std::chrono::milliseconds delay, std::function<void()> task) = 0;
};

}  // namespace veloria::host
