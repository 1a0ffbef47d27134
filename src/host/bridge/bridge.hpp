// The bridge: page calls over HTTP requests to the bridge scheme and over the
// channel object, both ending in the same checks (docs/bridge.md):
// key, caller classification, permission check, group and command lookup.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <variant>

#include "definition/permission_set.hpp"
#include "host/backend.hpp"
#include "host/bridge/base64.hpp"
#include "host/bridge/bridge_host.hpp"
#include "host/bridge/command.hpp"

namespace veloria::host {

// Largest arguments of a call: the JSON text, or the bytes themselves, not
// the form a transport carries them in (docs/page-api.md, Limits).
inline constexpr std::size_t kMaxCallPayload = 32 * 1024 * 1024;
static_assert(kSchemeBodyReadLimit == kMaxCallPayload + 1);
// Largest answer: a 4096 x 4096 RGBA image's pixels fit.
inline constexpr std::size_t kMaxAnswer = 64 * 1024 * 1024;
// Longest head (key, command, ids) of a channel message, before "payload".
inline constexpr std::size_t kMaxHeadText = 4096;
// Longest channel or relayed text: a head and the largest payload in base64.
inline constexpr std::size_t kMaxChannelText = kMaxHeadText + base64_length(kMaxCallPayload);
static_assert(kChannelTextReadLimit == kMaxChannelText + 1);

// The fixed refusals of an oversized call or answer, on every transport.
inline constexpr std::string_view kCallTooLarge = "arguments exceed the bridge limit of 33554432 bytes";
inline constexpr std::string_view kAnswerTooLarge = "the answer exceeds the bridge limit of 67108864 bytes";

// Request headers of a call over HTTP.
inline constexpr std::string_view kKeyHeader = "Veloria-Key";
inline constexpr std::string_view kCallbackHeader = "Veloria-Callback";
inline constexpr std::string_view kErrorHeader = "Veloria-Error";

// The identifier the permission check never refuses.
inline constexpr std::string_view kChannelFetchCommand = "plugin:channel|fetch";

// How a call ended, before it is put into the transport's form.
struct CallFailure {
    int status = 400;  // HTTP status; the channel ignores it
    std::string text;
};
using CallOutcome = std::variant<CommandOutput, CallFailure>;

class Bridge {
public:
    explicit Bridge(BridgeHost& host) : host_(host) {}

    void handle_http(std::string_view window_label, SchemeRequest request,
                     SchemeResponder respond);
    void handle_channel(std::string_view window_label, std::string_view text,
                        std::optional<std::string> source_url, ScriptSink reply,
                        FrameRole role = FrameRole::Unknown);
    void handle_relayed(std::string_view window_label, RelayedCall call, RelayReply reply);

    // The permission check: the refusal to answer with, or nothing when the
    // call is admitted. Needs only the head of a call, never its arguments.
    std::optional<CallFailure> refusal(std::string_view identifier, std::string_view window_label,
                                       const definition::CallerOrigin& origin) const;

    // Group and command lookup and the command itself, for an admitted call
    // from a document of `caller_origin` ("null" when unknown) in `role`.
    // `settle` runs exactly once, on the event-loop thread.
    void dispatch(std::string identifier, Payload args, std::string_view window_label,
                  std::string caller_origin, FrameRole role,
                  std::function<void(CallOutcome)> settle);

private:
    void report_wrong_key(std::string_view window_label) const;
    // The caller an origin names (an Origin header, or the isolated world's
    // `self.origin`). A page's calls all name one origin, so the last one
    // read is kept; the local origins it is read against are fixed for the run.
    const definition::CallerOrigin& caller_of_origin(std::optional<std::string_view> origin);
    // The permission check for a call naming `origin`. The permission set is
    // fixed for the run, so the last caller keeps the calls it admitted.
    std::optional<CallFailure> refusal_for_origin(std::string_view identifier,
                                                  std::string_view window_label,
                                                  std::optional<std::string_view> origin);

    struct LastCaller {
        std::string origin;
        definition::CallerOrigin caller;
        // The calls admitted so far, by window label and identifier.
        std::unordered_set<std::string> admitted;
    };
    BridgeHost& host_;
    std::optional<LastCaller> last_caller_;
};

// Group and command of "plugin:<group>|<command>[|...]".
struct CommandName {
    std::string_view group;
    std::string_view command;
};
CommandName split_identifier(std::string_view plugin_identifier);

}  // namespace veloria::host
