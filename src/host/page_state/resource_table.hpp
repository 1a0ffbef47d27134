// Objects that live in the host and that pages hold by a numeric id (images,
// menus). Each belongs to the document that created it (found by no other)
// and goes when the web view's page goes; ids are never reused within a run.
// Budgets are per web view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "host/page_state/document_owner.hpp"
#include "support/result.hpp"

namespace veloria::host {

class Resource {
public:
    virtual ~Resource() = default;
    // What the page calls this kind of object ("image", "menu").
    virtual std::string_view kind() const = 0;
    // Bytes counted against the owner's budget (decoded pixels, say), read
    // when added; a resource that grows says so with set_weight.
    virtual std::size_t weight() const { return 0; }
};

struct ResourceLimits {
    std::size_t max_count = 10'000;                   // per web view
    std::size_t max_weight = std::size_t{512} << 20;  // per web view
};

class ResourceTable {
public:
    explicit ResourceTable(ResourceLimits limits = {}) : limits_(limits) {}

    // Adds `resource` for the document `owner`; fails past its web view's caps.
    Result<std::uint64_t> add(DocumentOwner owner, std::shared_ptr<Resource> resource);

    // The resource `id` of `owner` as a T (T::kKind names its kind). Another
    // document's resource is not found, one of another kind is an error.
    template <class T>
    Result<std::shared_ptr<T>> get(std::uint64_t id, const DocumentOwner& owner) const {
        auto found = find(id, owner, T::kKind);
        if (!found) return found.error();
        return std::static_pointer_cast<T>(std::move(*found));
    }

    // Frees one resource; an unknown or already closed id is an error.
    Result<void> close(std::uint64_t id, const DocumentOwner& owner);

    // Whether `weight` more bytes would still fit in `owner`'s budget: lets
    // a command refuse before it allocates.
    Result<void> check_room(std::string_view owner, std::size_t weight) const;

    // Bytes `owner` may still add; zero once it holds the most resources.
    std::size_t room(std::string_view owner) const;

    // Counts `weight` bytes for resource `id` of web view `owner` from now
    // on; growth past the budget is refused and leaves the old weight.
    Result<void> set_weight(std::uint64_t id, std::string_view owner, std::size_t weight);

    // Holds `weight` bytes of `owner`'s budget for something still being
    // made (a decode): counted as used until released or the owner goes.
    Result<std::uint64_t> reserve(std::string_view owner, std::size_t weight);
    // Gives a reservation back; one already gone with its owner is ignored.
    void release(std::uint64_t reservation);

    const ResourceLimits& limits() const { return limits_; }

    // The web view's page is gone: so is everything its documents made.
    void remove_owner(std::string_view webview);
    void clear();
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        DocumentOwner owner;
        std::shared_ptr<Resource> resource;
        std::size_t weight = 0;  // as counted in the owner's usage
    };
    struct Reservation {
        std::string owner;
        std::size_t weight = 0;
    };
    struct Usage {
        std::size_t count = 0;
        std::size_t weight = 0;
    };

    Result<std::shared_ptr<Resource>> find(std::uint64_t id, const DocumentOwner& owner,
                                           std::string_view kind) const;
    void forget(std::map<std::uint64_t, Entry>::iterator it);

    ResourceLimits limits_;
    std::map<std::uint64_t, Entry> entries_;
    std::map<std::string, Usage, std::less<>> usage_;
    std::map<std::uint64_t, Reservation> reservations_;
    std::uint64_t next_id_ = 1;
    std::uint64_t next_reservation_ = 1;
};

}  // namespace veloria::host
