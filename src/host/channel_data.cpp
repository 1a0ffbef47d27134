/*
 * Keeps byte blocks under ids counted up from 1; `take` moves a block out and erases its entry, so
 * asking again finds nothing.
 */
#include "host/channel_data.hpp"

namespace veloria::host {

std::uint64_t ChannelData::put(std::vector<std::uint8_t> bytes) {
    const std::uint64_t id = next_id_++;
    pending_.emplace(id, std::move(bytes));
    return id;
}

std::optional<std::vector<std::uint8_t>> ChannelData::take(std::uint64_t id) {
    auto it = pending_.find(id);
    if (it == pending_.end()) return std::nullopt;
    auto bytes = std::move(it->second);
    pending_.erase(it);
    return bytes;
}

// The id counter runs on, so an old id cannot name newer data.
void ChannelData::clear() { pending_.clear(); }

}  // namespace veloria::host
