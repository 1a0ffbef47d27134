/*
 * Holds byte buffers in one map by id, each with its owner, until that owner takes them or a
 * removal drops them.
 */
#include "host/page_state/channel_data.hpp"

namespace veloria::host {

void ChannelData::put(std::string id, ChannelOwner owner, std::vector<std::uint8_t> bytes) {
    pending_.insert_or_assign(std::move(id), Piece{std::move(owner), std::move(bytes)});
}

std::optional<std::vector<std::uint8_t>> ChannelData::take(std::string_view id,
                                                           const ChannelOwner& owner) {
    auto it = pending_.find(id);
    // A wrong owner gets the same answer as an unknown id, and the piece stays for its real owner.
    if (it == pending_.end() || !(it->second.owner == owner)) return std::nullopt;
    auto bytes = std::move(it->second.bytes);
    pending_.erase(it);
    return bytes;
}

void ChannelData::remove_webview(std::string_view webview_label) {
    std::erase_if(pending_, [&](const auto& entry) {
        return entry.second.owner.webview_label == webview_label;
    });
}

void ChannelData::clear() { pending_.clear(); }

}  // namespace veloria::host
