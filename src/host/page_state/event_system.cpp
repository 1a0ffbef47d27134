/*
 * Keeps page listeners in one vector in registration order and works out which of them an emit
 * reaches. deliveries() groups the matches by document, and delivery_script() turns one such group
 * into the script text for that document. reached() uses the same match but returns plain copies.
 * Ids come from one counter shared by all documents and events, and listeners leave by unlisten(),
 * with their web view or by clear().
 */
#include "host/page_state/event_system.hpp"

#include <algorithm>

#include "host/rules/script_json.hpp"
#include "host/rules/window_label.hpp"

namespace veloria::host {

Result<EventTarget> EventTarget::from_json(const nlohmann::json& json) {
    if (!json.is_object()) return make_error("event target must be an object");
    auto kind = json.find("kind");
    if (kind == json.end() || !kind->is_string()) {
        return make_error("event target needs a `kind` of Any, Window or Webview");
    }
    const auto& name = kind->get_ref<const std::string&>();
    // Any needs no label, and one that is given is ignored, so two parsed Any targets compare
    // equal.
    if (name == "Any") return EventTarget{Kind::Any, {}};
    Kind parsed;
    if (name == "Window") {
        parsed = Kind::Window;
    } else if (name == "Webview") {
        parsed = Kind::Webview;
    } else {
        return make_error("unknown event target kind `" + name + "`");
    }
    auto label = json.find("label");
    if (label == json.end() || !label->is_string() ||
        !is_valid_label(label->get_ref<const std::string&>())) {
        return make_error("event target of kind " + name + " needs a valid `label`");
    }
    return EventTarget{parsed, label->get<std::string>()};
}

bool EventSystem::is_valid_event_name(std::string_view name) { return is_valid_label(name); }

Result<std::uint64_t> EventSystem::listen(Listener listener) {
    // The count covers web view and origin together, so a frame of another origin has a limit of
    // its own. With 999 held one more is accepted; with 1000 held it is refused before an id is
    // used up.
    if (const std::size_t held = count(listener.owner, listener.origin);
        held >= kMaxListenersPerDocument) {
        return make_error("too many listeners: this page already has " + std::to_string(held) +
                          "; remove one with unlisten first");
    }
    listener.id = next_id_++;
    listeners_.push_back(std::move(listener));
    return listeners_.back().id;
}

std::size_t EventSystem::count(std::string_view owner, std::string_view origin) const {
    return static_cast<std::size_t>(std::count_if(listeners_.begin(), listeners_.end(), [&](const Listener& l) {
        return l.owner == owner && l.origin == origin;
    }));
}

bool EventSystem::unlisten(std::string_view event, std::uint64_t id, std::string_view owner,
                           std::optional<std::string_view> origin) {
    // The id alone is not enough: event and owner must match too, so one web view can't remove
    // another's listener. Without an origin, a listener of any document in that web view matches.
    auto it = std::find_if(listeners_.begin(), listeners_.end(), [&](const Listener& l) {
        return l.id == id && l.event == event && l.owner == owner &&
               (!origin || l.origin == *origin);
    });
    if (it == listeners_.end()) return false;
    listeners_.erase(it);
    return true;
}

namespace {

// A null target is a global emit and reaches each listener of the event. An emit to Window "main"
// reaches listeners on Any and on Window "main", but not on Webview "main", since kind and label
// are both compared.
bool reaches(const Listener& l, std::string_view event, const EventTarget* emit_target) {
    return l.event == event &&
           (emit_target == nullptr || emit_target->kind == EventTarget::Kind::Any ||
            l.target.kind == EventTarget::Kind::Any || l.target == *emit_target);
}

}  // namespace

std::vector<Listener> EventSystem::reached(std::string_view event,
                                           const EventTarget* emit_target) const {
    std::vector<Listener> out;
    for (const auto& l : listeners_) {
        if (reaches(l, event, emit_target)) out.push_back(l);
    }
    return out;
}

std::vector<DocumentDelivery> EventSystem::deliveries(std::string_view event,
                                                      const EventTarget* emit_target) const {
    std::vector<DocumentDelivery> out;
    for (const auto& l : listeners_) {
        if (!reaches(l, event, emit_target)) continue;
        auto document = std::find_if(out.begin(), out.end(), [&](const DocumentDelivery& d) {
            return d.owner == l.owner && d.origin == l.origin;
        });
        // The iterator is taken anew from insert, because growing the vector can make the old one
        // invalid.
        if (document == out.end()) document = out.insert(out.end(), DocumentDelivery{l.owner, l.origin, {}});
        document->listeners.push_back({l.handler, l.id});
    }
    return out;
}

bool EventSystem::holds_close(std::string_view event, std::string_view label) const {
    // A listener on Any doesn't hold the close, even with its flag set: it must name this window
    // itself.
    return std::any_of(listeners_.begin(), listeners_.end(), [&](const Listener& l) {
        return l.holds_close && l.event == event && l.target.kind == EventTarget::Kind::Window &&
               l.target.label == label;
    });
}

void EventSystem::remove_owner(std::string_view owner) {
    std::erase_if(listeners_, [&](const Listener& l) { return l.owner == owner; });
}

void EventSystem::clear() { listeners_.clear(); }

// The payload goes in as it stands, so it must already be JSON text fit for a script; only the
// event name is quoted here. One listener with handler 7 and id 3 gives the list [[7,3]].
std::string EventSystem::delivery_script(std::string_view event, const DocumentDelivery& delivery,
                                         std::string_view payload_text) {
    // {"event": name, "listeners": [[handler, id], ...], "payload": value}
    std::string script = std::string(kDeliverEventOpening) + "{\"event\":" + script_string_literal(event) +
                         ",\"listeners\":[";
    for (std::size_t i = 0; i < delivery.listeners.size(); ++i) {
        if (i > 0) script += ',';
        script += '[' + std::to_string(delivery.listeners[i].handler) + ',' +
                  std::to_string(delivery.listeners[i].id) + ']';
    }
    script += "],\"payload\":";
    script.reserve(script.size() + payload_text.size() + 2);
    script += payload_text;
    script += "})";
    return script;
}

}  // namespace veloria::host
