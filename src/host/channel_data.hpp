// Data waiting for the page to fetch it with `plugin:channel|fetch`: a
// command with a large binary answer stores it here and hands the page an id.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace veloria::host {

class ChannelData {
public:
    std::uint64_t put(std::vector<std::uint8_t> bytes);
    // Removes and returns the data of `id`; each piece is fetched once.
    std::optional<std::vector<std::uint8_t>> take(std::uint64_t id);
    void clear();

private:
    std::map<std::uint64_t, std::vector<std::uint8_t>> pending_;
    std::uint64_t next_id_ = 1;
};

}  // namespace veloria::host
