#include "host/page_state/dropped_files.hpp"

#include <algorithm>

#include "host/rules/path_rules.hpp"

namespace veloria::host {

void DroppedFiles::add(std::string_view owner, const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    auto it = paths_.find(owner);
    if (it == paths_.end()) it = paths_.emplace(std::string(owner), std::deque<std::string>{}).first;
    auto& kept = it->second;
    for (const auto& path : paths) {
        if (path.empty()) continue;
        auto same = std::find_if(kept.begin(), kept.end(), [&](const std::string& known) {
            return same_path(kNativePathStyle, known, path);
        });
        if (same != kept.end()) kept.erase(same);
        kept.push_back(path);
        if (kept.size() > kMaxPerWebview) kept.pop_front();
    }
}

std::optional<std::string> DroppedFiles::find(std::string_view owner, std::string_view path) const {
    auto it = paths_.find(owner);
    if (it == paths_.end()) return std::nullopt;
    for (const auto& known : it->second) {
        if (same_path(kNativePathStyle, known, path)) return known;
    }
    return std::nullopt;
}

void DroppedFiles::remove_owner(std::string_view owner) {
    if (auto it = paths_.find(owner); it != paths_.end()) paths_.erase(it);
}

}  // namespace veloria::host
