// What a program asks the host for when it opens a window.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/backend.hpp"
#include "url/url.hpp"

namespace veloria::host {

struct WindowRequest {
    // Letters and digits, '-', '/', ':' and '_'; unique among open windows.
    std::string label;
    url::Url url;  // the page, an external absolute URL
    std::string title;
    LogicalSize inner_size{800, 600};
    std::optional<LogicalSize> min_inner_size;
    std::optional<LogicalSize> max_inner_size;
    bool centred = false;
    bool fullscreen = false;
    bool decorations = true;
    bool resizable = true;
    bool focused = true;
    // Absent: the application's default window icon, if it has one.
    std::optional<RgbaImage> icon;
    // The window's own document-start scripts; they run after the host's.
    std::vector<DocumentScript> scripts;
};

// What the host hands back for a window it created. The host keeps the window
// alive; dropping the handle changes nothing.
class WindowHandle {
public:
    explicit WindowHandle(std::string label) : label_(std::move(label)) {}
    const std::string& label() const { return label_; }

private:
    std::string label_;
};

}  // namespace veloria::host
