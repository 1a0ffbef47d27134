// The document that made something a page holds in the host: the web view
// that shows it and its origin as the engine reported it. The page part (a
// new top-level document) is kept by releasing everything on a new page.
#pragma once

#include <string>

namespace veloria::host {

struct DocumentOwner {
    std::string webview;
    std::string origin;

    bool operator==(const DocumentOwner&) const = default;
};

}  // namespace veloria::host
