// The isolated-world bridge channel of one web view: the host's script in
// each frame's isolated script world posts calls to a message handler that
// exists only in that world, and gets its answer through the engine's reply.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>

#include "host/backend.hpp"
#include "host/gtk/gobject_ptr.hpp"

namespace veloria::host::gtk {

// The isolated world's name and the handler's name there; the script in
// isolated_bridge.js uses the same handler name.
inline constexpr const char* kBridgeWorld = "velbridge";
inline constexpr const char* kRelayHandler = "velbridge";

class RelayChannel {
public:
    using Sink = std::function<void(RelayedCall, RelayReply)>;

    // Registers the handler; registered() says whether the engine took it
    // (without it the isolated script sends calls over HTTP).
    RelayChannel(WebKitUserContentManager* content, Sink sink);
    ~RelayChannel();
    RelayChannel(const RelayChannel&) = delete;
    RelayChannel& operator=(const RelayChannel&) = delete;

    bool registered() const { return registered_; }

private:
    static gboolean on_message(WebKitUserContentManager*, JSCValue* value,
                               WebKitScriptMessageReply* reply, gpointer self);

    GObjectPtr<WebKitUserContentManager> content_;
    Sink sink_;
    SignalConnection connection_;
    bool registered_ = false;
};

// The call in a message from the isolated script: one string of the key,
// the frame's origin and "1" (top-level document) or "0" (a frame), each
// ended by a line break, then the page scripts' call text. Nothing when the
// value has another shape.
std::optional<RelayedCall> read_relayed_call(JSCValue* value);

}  // namespace veloria::host::gtk
