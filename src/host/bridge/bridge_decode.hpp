// Reading a bridge call from its transport, in the order the bridge checks
// it: the head (key, command, callback ids) first, without touching the
// arguments; the arguments only once the call has been admitted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "host/backend.hpp"
#include "host/bridge/bridge.hpp"
#include "host/bridge/command.hpp"
#include "support/result.hpp"

namespace veloria::host {

struct CallHead {
    std::string identifier;
    std::uint64_t callback = 0;
    std::uint64_t error = 0;
};

// From the method's POST request: key, size, identifier and ids, never the
// body. A failure is the answer to give: status 403 with no text for a wrong
// key, 413 for a body over the limit, 400 for the rest.
std::variant<CallHead, CallFailure> read_http_head(const SchemeRequest& request,
                                                   std::string_view run_key);
// The arguments, by the request's Content-Type.
Result<Payload> decode_http_body(const SchemeRequest& request);

// A channel message up to its payload.
struct ChannelHead {
    bool key_matches = false;
    std::optional<std::uint64_t> error;        // absent: no callback can be answered
    std::variant<CallHead, std::string> call;  // the call, or why it cannot be made
    bool bytes = false;      // the payload is bytes, as a base64 string
    bool oversized = false;  // the text is over the bridge's limit: answer kCallTooLarge
    // Where the payload's value starts when the head was in the page
    // scripts' own form; 0 when unknown.
    std::size_t payload_at = 0;
};
// Absent when the text is no message at all: not a JSON object, or not in the
// form the page scripts send (only the known head fields, each a plain value
// within its bound, all within the first kMaxHeadText characters and before
// "payload"). Only that first part of the text is read.
std::optional<ChannelHead> read_channel_head(std::string_view text, std::string_view run_key);
// The message's "payload" (null when it has none); with `bytes`, the bytes
// its base64 string carries. `payload_at` is the head's.
Result<Payload> decode_channel_payload(std::string_view text, bool bytes, std::size_t payload_at = 0);

}  // namespace veloria::host
