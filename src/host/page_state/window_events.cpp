#include "host/page_state/window_events.hpp"

namespace veloria::host {

WindowEvents::WindowEvents(Emit emit, Schedule schedule)
    : emit_(std::move(emit)), schedule_(std::move(schedule)) {}

void WindowEvents::report(std::string_view label, std::string_view event, nlohmann::json payload) {
    Key key{std::string(label), std::string(event)};
    Slot& slot = slots_[key];
    slot.latest = std::move(payload);
    if (slot.scheduled) return;
    // Sending at the end of the frame rather than at once: the first report
    // of a burst is rarely its last.
    slot.scheduled = true;
    schedule_(kFrame, [this, key = std::move(key)] { flush(key); });
}

void WindowEvents::flush(const Key& key) {
    auto it = slots_.find(key);
    if (it == slots_.end()) return;
    Slot& slot = it->second;
    slot.scheduled = false;
    if (slot.sent && *slot.sent == slot.latest) return;
    slot.sent = slot.latest;
    const nlohmann::json payload = slot.latest;  // emit may reach back into us
    emit_(key.first, key.second, payload);
}

void WindowEvents::forget(std::string_view label) {
    for (auto it = slots_.begin(); it != slots_.end();) {
        it = it->first.first == label ? slots_.erase(it) : std::next(it);
    }
}

}  // namespace veloria::host
