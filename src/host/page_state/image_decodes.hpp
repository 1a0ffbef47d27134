// Image decodes a page has asked for and not yet received: a few at a time
// per page, each holding its share of the page's budget from the moment it
// is queued until its image is added or dropped.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "host/page_state/resource_table.hpp"
#include "support/result.hpp"

namespace veloria::host {

struct DecodeTicket {
    std::uint64_t id = 0;
    std::uint64_t reservation = 0;
    // The most bytes of pixels the decoded image may take: what is reserved.
    std::uint64_t limit = 0;
    // Set once the page has gone (or the application ends): a worker that
    // has not started the decode skips it. Read on workers.
    std::shared_ptr<const std::atomic<bool>> dropped;
};

class ImageDecodes {
public:
    static constexpr std::size_t kMaxInFlight = 4;

    // Admits one more decode for `owner` and reserves its share: the budget
    // divided by kMaxInFlight, or less when less is left. Refused at once
    // while the page has kMaxInFlight decodes running.
    Result<DecodeTicket> admit(ResourceTable& table, std::string_view owner);
    // The decode has ended (its result is about to be added or dropped):
    // its reservation and its place go.
    void finish(ResourceTable& table, const DecodeTicket& ticket);

    std::size_t in_flight(std::string_view owner) const;
    // The page has gone: its decodes are dropped, their places freed.
    void remove_owner(std::string_view owner);
    void clear();

private:
    struct Pending {
        std::string owner;
        std::shared_ptr<std::atomic<bool>> dropped;
    };
    std::map<std::uint64_t, Pending> pending_;
    std::uint64_t next_id_ = 1;
};

}  // namespace veloria::host
