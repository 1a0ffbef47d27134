// Files the player dropped on each web view in this run: the only files a
// page may have the host read for it (plugin:image|from_path). A drop is
// given to the document the web view showed then (its page and origin): a
// frame of another origin, or the next page, gets none of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/page_state/document_owner.hpp"

namespace veloria::host {

class DroppedFiles {
public:
    // Paths kept per web view; the oldest go first past this.
    static constexpr std::size_t kMaxPerWebview = 256;

    void add(const DocumentOwner& owner, std::uint64_t page, const std::vector<std::string>& paths);
    // The dropped path that `path` names (by the platform's comparison of
    // names), as the engine reported it, if it was given to that document.
    std::optional<std::string> find(const DocumentOwner& owner, std::uint64_t page,
                                    std::string_view path) const;
    void remove_owner(std::string_view webview);

private:
    struct Grant {
        DocumentOwner owner;
        std::uint64_t page = 0;
        std::deque<std::string> paths;
    };
    std::map<std::string, Grant, std::less<>> grants_;  // by web view
};

}  // namespace veloria::host
