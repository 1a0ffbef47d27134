// Data waiting for a page to fetch it with `plugin:channel|fetch`: a command
// with a large binary answer stores it here and hands the page an id. Each
// piece belongs to the document (web view, page and origin) it was made for, and its
// id is random, so no other document can take it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veloria::host {

struct ChannelOwner {
    std::string webview_label;
    std::uint64_t page = 0;
    std::string origin;  // of the document it was made for

    bool operator==(const ChannelOwner&) const = default;
};

class ChannelData {
public:
    // `id` comes from the caller (random, unique among pending pieces).
    void put(std::string id, ChannelOwner owner, std::vector<std::uint8_t> bytes);
    // Removes and returns the data of `id` if `owner` may fetch it; each piece
    // is fetched once.
    std::optional<std::vector<std::uint8_t>> take(std::string_view id, const ChannelOwner& owner);
    bool contains(std::string_view id) const { return pending_.contains(id); }
    // The web view's page is gone: so is what it had not fetched.
    void remove_webview(std::string_view webview_label);
    void clear();

private:
    struct Piece {
        ChannelOwner owner;
        std::vector<std::uint8_t> bytes;
    };
    std::map<std::string, Piece, std::less<>> pending_;
};

}  // namespace veloria::host
