// What a program asks the host for when it opens a window.
#pragma once

#include <string>
#include <vector>

#include "host/backend.hpp"
#include "url/url.hpp"

namespace veloria::host {

struct WindowRequest : WindowOptions {
    url::Url url;  // the page, an external absolute URL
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
