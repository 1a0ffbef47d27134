// Page listeners of the event system: who listens for which event, and which
// listeners an emitted event reaches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/result.hpp"

namespace veloria::host {

struct EventTarget {
    enum class Kind { Any, Window, Webview };
    Kind kind = Kind::Any;
    std::string label;  // empty for Any

    bool operator==(const EventTarget&) const = default;

    // {kind: "Any"} | {kind: "Window", label} | {kind: "Webview", label}
    static Result<EventTarget> from_json(const nlohmann::json& json);
};

struct Listener {
    std::string event;
    std::uint64_t id = 0;
    EventTarget target;
    std::uint64_t handler = 0;  // the page's callback id
    std::string owner;          // label of the web view that listens
    std::string origin;         // of the document that listens
    // Registered by close handling made for it: the window's close waits for
    // that document's answer. Other listeners of the close only observe.
    bool holds_close = false;
};

// One document's share of an emit: the listeners it reached, in the order
// they were registered.
struct DocumentDelivery {
    struct Reached {
        std::uint64_t handler = 0;
        std::uint64_t id = 0;
    };
    std::string owner;
    std::string origin;
    std::vector<Reached> listeners;
};

class EventSystem {
public:
    // Event names follow the label rule: letters, digits, '-', '/', ':', '_'.
    static bool is_valid_event_name(std::string_view name);

    // Listeners one document (web view and origin) may hold at once, over
    // every event; each emit walks them all.
    static constexpr std::size_t kMaxListenersPerDocument = 1000;

    // Returns the new listener's id (`listener.id` is ignored), or the refusal
    // when its document already holds the most listeners it may.
    Result<std::uint64_t> listen(Listener listener);
    Result<std::uint64_t> listen(std::string event, EventTarget target, std::uint64_t handler,
                                 std::string owner) {
        return listen(Listener{std::move(event), 0, std::move(target), handler, std::move(owner)});
    }
    // The listeners the document of `origin` in web view `owner` holds.
    std::size_t count(std::string_view owner, std::string_view origin) const;
    // Removes the listener `id` of `event` that the document of `origin` in
    // web view `owner` registered; false if none.
    bool unlisten(std::string_view event, std::uint64_t id, std::string_view owner,
                  std::optional<std::string_view> origin = std::nullopt);

    // The listeners an event reaches: all of them for a global emit (no
    // target); for an emit to a target, those listening on Any or that target.
    std::vector<Listener> reached(std::string_view event, const EventTarget* emit_target) const;
    // The same listeners grouped by document, documents in the order of their
    // first listener.
    std::vector<DocumentDelivery> deliveries(std::string_view event,
                                             const EventTarget* emit_target) const;

    // Whether a close handler of a page waits to be asked before the window
    // `label` closes: a listener of `event` that holds closes and names that
    // window as its target.
    bool holds_close(std::string_view event, std::string_view label) const;

    // A web view is gone: its listeners go with it.
    void remove_owner(std::string_view owner);
    void clear();

    // The page function a delivery script calls (src/host/scripts/bridge.js).
    static constexpr std::string_view kDeliverEventOpening = "window.__veloriaShellCore.deliverEvent(";

    // The one script that delivers an event to every listener of a document
    // it reached: the payload once, with each listener's handler and id. All
    // of it JSON produced here, never page text spliced into script.
    // `payload_text` is the payload as script_json wrote it.
    static std::string delivery_script(std::string_view event, const DocumentDelivery& delivery,
                                       std::string_view payload_text);

private:
    std::vector<Listener> listeners_;
    std::uint64_t next_id_ = 1;
};

}  // namespace veloria::host
