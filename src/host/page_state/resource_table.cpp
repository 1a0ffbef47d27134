/*
 * Keeps live resources by id, open reservations by ticket, and one usage total per web view that
 * covers both and that the budget checks read. Adding, growing and reserving test that total
 * before changing it, and closing or releasing subtracts the weight that was recorded, not a fresh
 * reading. Lookup and closing need the exact document, while budgets, weight changes and bulk
 * removal go by web view alone. There is no locking here, so calls from several threads need
 * outside synchronisation.
 */
#include "host/page_state/resource_table.hpp"

#include <vector>

namespace veloria::host {
namespace {

std::string not_found(std::uint64_t id) {
    return "resource " + std::to_string(id) + " not found";
}

}  // namespace

Result<void> ResourceTable::check_room(std::string_view owner, std::size_t weight) const {
    auto it = usage_.find(owner);
    const Usage used = it == usage_.end() ? Usage{} : it->second;
    if (used.count >= limits_.max_count) {
        return make_error("too many resources: a page may hold at most " +
                          std::to_string(limits_.max_count));
    }
    // Testing the weight first keeps the subtraction from wrapping below zero, and no sum is
    // formed that could overflow. With a limit of 512 MiB and 500 used, 12 more fits (500 > 500 is
    // false) and 20 does not (500 > 492).
    if (weight > limits_.max_weight || used.weight > limits_.max_weight - weight) {
        return make_error("resources too large: a page may hold at most " +
                          std::to_string(limits_.max_weight >> 20) + " MiB of them");
    }
    return {};
}

std::size_t ResourceTable::room(std::string_view owner) const {
    auto it = usage_.find(owner);
    const Usage used = it == usage_.end() ? Usage{} : it->second;
    if (used.count >= limits_.max_count) return 0;
    // Cannot wrap: add, reserve and set_weight all keep the used weight at or below the limit.
    return limits_.max_weight - used.weight;
}

Result<std::uint64_t> ResourceTable::add(DocumentOwner owner, std::shared_ptr<Resource> resource) {
    if (!resource) return make_error("no resource to add");
    // Read once and stored in the entry, so that forget later takes off the same number even if
    // the resource reports another weight by then.
    const std::size_t weight = resource->weight();
    if (auto room = check_room(owner.webview, weight); !room) return room.error();
    auto& used = usage_[owner.webview];
    ++used.count;
    used.weight += weight;
    const std::uint64_t id = next_id_++;
    entries_.emplace(id, Entry{std::move(owner), std::move(resource), weight});
    return id;
}

Result<void> ResourceTable::set_weight(std::uint64_t id, std::string_view owner, std::size_t weight) {
    auto it = entries_.find(id);
    if (it == entries_.end() || it->second.owner.webview != owner) return make_error(not_found(id));
    auto& used = usage_[it->second.owner.webview];
    const std::size_t old = it->second.weight;
    // Only growth is tested, so shrinking always succeeds. Going from 10 to 30 MiB asks for 20
    // more, not 30, because the old 10 are already in the total.
    if (weight > old) {
        const std::size_t growth = weight - old;
        if (growth > limits_.max_weight || used.weight > limits_.max_weight - growth) {
            return make_error(std::string(it->second.resource->kind()) + " " + std::to_string(id) +
                              " would grow past its page's budget: a page may hold at most " +
                              std::to_string(limits_.max_weight >> 20) + " MiB of resources");
        }
    }
    used.weight = used.weight - old + weight;
    it->second.weight = weight;
    return {};
}

Result<std::uint64_t> ResourceTable::reserve(std::string_view owner, std::size_t weight) {
    auto it = usage_.find(owner);
    const std::size_t used = it == usage_.end() ? 0 : it->second.weight;
    if (weight > limits_.max_weight || used > limits_.max_weight - weight) {
        return make_error("resources too large: a page may hold at most " +
                          std::to_string(limits_.max_weight >> 20) + " MiB of them");
    }
    // This may create the usage entry with a count of zero: a reservation takes bytes but no place
    // among the counted resources. A resource added while its reservation is still held is counted
    // on top of it.
    usage_[std::string(owner)].weight += weight;
    const std::uint64_t ticket = next_reservation_++;
    reservations_.emplace(ticket, Reservation{std::string(owner), weight});
    return ticket;
}

void ResourceTable::release(std::uint64_t reservation) {
    auto it = reservations_.find(reservation);
    if (it == reservations_.end()) return;
    if (auto used = usage_.find(it->second.owner); used != usage_.end()) {
        used->second.weight -= it->second.weight;
        // The entry goes only when both numbers are zero, since a web view without resources may
        // still have other reservations open.
        if (used->second.count == 0 && used->second.weight == 0) usage_.erase(used);
    }
    reservations_.erase(it);
}

Result<std::shared_ptr<Resource>> ResourceTable::find(std::uint64_t id, const DocumentOwner& owner,
                                                      std::string_view kind) const {
    auto it = entries_.find(id);
    // A resource of another document gets the same answer as an id that does not exist.
    if (it == entries_.end() || it->second.owner != owner) return make_error(not_found(id));
    // The static cast in get relies on this comparison, so two resource classes must not share a
    // kind.
    if (it->second.resource->kind() != kind) {
        return make_error("resource " + std::to_string(id) + " is " +
                          std::string(it->second.resource->kind()) + ", not " + std::string(kind));
    }
    return it->second.resource;
}

Result<void> ResourceTable::close(std::uint64_t id, const DocumentOwner& owner) {
    auto it = entries_.find(id);
    if (it == entries_.end() || it->second.owner != owner) return make_error(not_found(id));
    forget(it);
    return {};
}

// The iterator must point at a live entry and is invalid afterwards. A shared pointer handed out
// earlier keeps the object alive, though its bytes no longer count.
void ResourceTable::forget(std::map<std::uint64_t, Entry>::iterator it) {
    auto used = usage_.find(it->second.owner.webview);
    if (used != usage_.end()) {
        --used->second.count;
        used->second.weight -= it->second.weight;
        if (used->second.count == 0 && used->second.weight == 0) usage_.erase(used);
    }
    // The resource's destructor may call back into the table's users: let it
    // run once the entry is out of the table.
    auto resource = std::move(it->second.resource);
    entries_.erase(it);
}

void ResourceTable::remove_owner(std::string_view owner) {
    // Collects the resources so that their destructors run on return, after the loop and once
    // entries, usage and reservations are all gone.
    std::vector<std::shared_ptr<Resource>> gone;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.owner.webview == owner) {
            gone.push_back(std::move(it->second.resource));
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
    if (auto used = usage_.find(owner); used != usage_.end()) usage_.erase(used);
    std::erase_if(reservations_, [&](const auto& entry) { return entry.second.owner == owner; });
}

void ResourceTable::clear() {
    // The local map destroys the resources on return, when the table is already empty. The id
    // counters are left alone, so old ids stay unknown.
    auto entries = std::move(entries_);
    entries_.clear();
    usage_.clear();
    reservations_.clear();
}

}  // namespace veloria::host
