// Files the player dropped on each web view in this run: the only files a
// page may have the host read for it (plugin:image|from_path).
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veloria::host {

class DroppedFiles {
public:
    // Paths kept per web view; the oldest go first past this.
    static constexpr std::size_t kMaxPerWebview = 256;

    void add(std::string_view owner, const std::vector<std::string>& paths);
    // The dropped path that `path` names (by the platform's comparison of
    // names), as the engine reported it.
    std::optional<std::string> find(std::string_view owner, std::string_view path) const;
    void remove_owner(std::string_view owner);

private:
    std::map<std::string, std::deque<std::string>, std::less<>> paths_;
};

}  // namespace veloria::host
