/*
 * Limits how many image decodes an owner has at once and sets aside part of its budget for each.
 * admit() hands out a ticket, and finish() needs that ticket to give the reservation back.
 * Removing an owner sets the flag its tickets share and frees its places, but leaves the
 * reservations alone.
 */
#include "host/page_state/image_decodes.hpp"

#include <algorithm>

namespace veloria::host {

std::size_t ImageDecodes::in_flight(std::string_view owner) const {
    return static_cast<std::size_t>(std::count_if(
        pending_.begin(), pending_.end(), [&](const auto& entry) { return entry.second.owner == owner; }));
}

Result<DecodeTicket> ImageDecodes::admit(ResourceTable& table, std::string_view owner) {
    if (in_flight(owner) >= kMaxInFlight) {
        return make_error("busy: this page already has " + std::to_string(kMaxInFlight) +
                          " images being decoded; ask again once one has answered");
    }
    const std::size_t room = table.room(owner);
    // No room (or no more resources) at all: not even a pixel would fit.
    if (room == 0) {
        if (auto full = table.check_room(owner, 1); !full) return full.error();
    }
    // With a max_weight of 400 a decode gets at most 100; with only 30 left it gets 30.
    const std::size_t share = std::min(room, table.limits().max_weight / kMaxInFlight);
    auto reservation = table.reserve(owner, share);
    if (!reservation) return reservation.error();
    const std::uint64_t id = next_id_++;
    auto dropped = std::make_shared<std::atomic<bool>>(false);
    pending_.emplace(id, Pending{std::string(owner), dropped});
    return DecodeTicket{id, *reservation, share, std::move(dropped)};
}

void ImageDecodes::finish(ResourceTable& table, const DecodeTicket& ticket) {
    table.release(ticket.reservation);
    // Does nothing when the owner was removed first, as its entry is already gone.
    pending_.erase(ticket.id);
}

void ImageDecodes::remove_owner(std::string_view owner) {
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->second.owner == owner) {
            // The ticket shares this flag, so a worker can still read it after the entry is
            // erased.
            it->second.dropped->store(true);
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
}

void ImageDecodes::clear() {
    for (auto& [id, pending] : pending_) pending.dropped->store(true);
    pending_.clear();
}

}  // namespace veloria::host
