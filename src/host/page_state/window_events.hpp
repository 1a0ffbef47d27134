// Window changes on their way to pages. A burst (a window dragged across the
// screen, a frame pulled) becomes at most one event per frame for each window
// and event, carrying the latest value; a value equal to the last one sent is
// not sent again.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

namespace veloria::host {

// Host event names (docs/bridge.md).
inline constexpr std::string_view kWindowResizedEvent = "veloria:window-resized";
inline constexpr std::string_view kWindowMovedEvent = "veloria:window-moved";
inline constexpr std::string_view kWindowFocusEvent = "veloria:window-focus";
inline constexpr std::string_view kWindowScaleChangedEvent = "veloria:window-scale-changed";
inline constexpr std::string_view kWindowThemeChangedEvent = "veloria:window-theme-changed";

class WindowEvents {
public:
    static constexpr std::chrono::milliseconds kFrame{16};

    using Emit = std::function<void(std::string_view label, std::string_view event,
                                    const nlohmann::json& payload)>;
    // Runs the task after the delay on the same thread; the owner makes sure
    // the task does not outlive this object.
    using Schedule = std::function<void(std::chrono::milliseconds, std::function<void()>)>;

    WindowEvents(Emit emit, Schedule schedule);

    void report(std::string_view label, std::string_view event, nlohmann::json payload);
    // The window is gone: nothing more is sent for it.
    void forget(std::string_view label);

private:
    struct Slot {
        nlohmann::json latest;
        std::optional<nlohmann::json> sent;
        bool scheduled = false;
    };
    using Key = std::pair<std::string, std::string>;

    void flush(const Key& key);

    Emit emit_;
    Schedule schedule_;
    std::map<Key, Slot> slots_;
};

}  // namespace veloria::host
