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
    std::optional<RgbaImage> icon;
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

    // ---- Native menus ----
    // The player picked the item numbered `command` in a menu of window
    // `label` (by mouse, keyboard or accelerator).
    virtual void menu_command(std::string_view label, std::uint32_t command) {
        (void)label;
        (void)command;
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

    // ---- Native menus ----
    // The window's menus; null where the backend has none.
    virtual MenuSurface* menus() { return nullptr; }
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
};

}  // namespace veloria::host
