/*
 * Keeps one list of dropped paths per web view, tied to the page and origin of its latest
 * non-empty drop; a lookup finds a path only when both still match.
 */
#include "host/page_state/dropped_files.hpp"

#include <algorithm>

#include "host/rules/path_rules.hpp"

namespace veloria::host {

void DroppedFiles::add(const DocumentOwner& owner, std::uint64_t page,
                       const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    Grant& grant = grants_[owner.webview];
    // A drop for another page or origin starts an empty list, so paths given to the earlier
    // document can no longer be found.
    if (grant.owner != owner || grant.page != page) grant = Grant{owner, page, {}};
    auto& kept = grant.paths;
    for (const auto& path : paths) {
        if (path.empty()) continue;
        auto same = std::find_if(kept.begin(), kept.end(), [&](const std::string& known) {
            return same_path(kNativePathStyle, known, path);
        });
        // A path dropped again moves to the newest end in its new spelling, so it outlasts older
        // ones when a 257th distinct path pushes out the front.
        if (same != kept.end()) kept.erase(same);
        kept.push_back(path);
        if (kept.size() > kMaxPerWebview) kept.pop_front();
    }
}

std::optional<std::string> DroppedFiles::find(const DocumentOwner& owner, std::uint64_t page,
                                              std::string_view path) const {
    auto it = grants_.find(owner.webview);
    if (it == grants_.end() || it->second.owner != owner || it->second.page != page) {
        return std::nullopt;
    }
    for (const auto& known : it->second.paths) {
        if (same_path(kNativePathStyle, known, path)) return known;
    }
    return std::nullopt;
}

void DroppedFiles::remove_owner(std::string_view webview) {
    if (auto it = grants_.find(webview); it != grants_.end()) grants_.erase(it);
}

}  // namespace veloria::host
