// What the menus need of the application: its windows, a later turn of the
// loop, the owner page's ears, and the close and quit roads.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/backend.hpp"

namespace veloria::host {

class MenuHost {
public:
    virtual ~MenuHost() = default;

    virtual Window* find_window(std::string_view label) = 0;
    // Labels of the windows that exist, in label order.
    virtual std::vector<std::string> window_labels() const = 0;
    // Runs `task` on the event-loop thread after the current call.
    virtual void post(std::function<void()> task) = 0;
    // Delivers `event` to the listeners of the pages of web view `owner`.
    virtual void emit_to_owner(std::string_view event, std::string_view owner,
                               const nlohmann::json& payload) = 0;
    // The user's close: true when no page holds the window.
    virtual bool close_rule(std::string_view label) = 0;
    virtual void request_exit(std::optional<int> code) = 0;
};

}  // namespace veloria::host
