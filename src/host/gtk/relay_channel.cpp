#include "host/gtk/relay_channel.hpp"

#include <memory>
#include <string>
#include <string_view>

#include "host/gtk/callback_guard.hpp"

namespace veloria::host::gtk {
namespace {

// One reply the engine waits for. If the core lets go of it unanswered, the
// call still ends (it fails) instead of hanging.
class PendingReply {
public:
    PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
        : reply_(webkit_script_message_reply_ref(reply)), context_(retain(context)) {}
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;
    ~PendingReply() {
        if (reply_) finish(RelayAnswer{RelayAnswer::Kind::Unreadable, "the host gave no answer"});
    }

    void finish(const RelayAnswer& answer) {
        if (!reply_) return;
        WebKitScriptMessageReply* reply = reply_;
        reply_ = nullptr;
        if (answer.kind == RelayAnswer::Kind::Unreadable) {
            webkit_script_message_reply_return_error_message(reply, answer.text.c_str());
        } else {
            GObjectPtr<JSCValue> value;
            if (answer.kind == RelayAnswer::Kind::Answer) {
                GBytes* bytes = g_bytes_new(answer.text.data(), answer.text.size());
                value = adopt(jsc_value_new_string_from_bytes(context_.get(), bytes));
                g_bytes_unref(bytes);
            } else {
                value = adopt(jsc_value_new_null(context_.get()));
            }
            webkit_script_message_reply_return_value(reply, value.get());
        }
        webkit_script_message_reply_unref(reply);
    }

private:
    WebKitScriptMessageReply* reply_;
    GObjectPtr<JSCContext> context_;
};

std::optional<RelayedCall> read_relayed_message(std::string_view message) {
    // key, origin and the top flag each end at a line break; neither a key
    // nor a serialised origin can hold one, and the page's text comes last.
    const auto key_end = message.find('\n');
    if (key_end == std::string_view::npos) return std::nullopt;
    const auto origin_end = message.find('\n', key_end + 1);
    if (origin_end == std::string_view::npos) return std::nullopt;
    const std::string_view flag = message.substr(origin_end + 1, 2);
    if (flag != "1\n" && flag != "0\n") return std::nullopt;
    return RelayedCall{std::string(message.substr(0, key_end)),
                       std::string(message.substr(key_end + 1, origin_end - key_end - 1)),
                       std::string(message.substr(origin_end + 3)), flag[0] == '1'};
}

}  // namespace

std::optional<RelayedCall> read_relayed_call(JSCValue* value) {
    // One string, not an object: the engine then copies a single value
    // across instead of building and reading four properties per call.
    if (!value || !jsc_value_is_string(value)) return std::nullopt;
    GCharPtr text(jsc_value_to_string(value));
    if (!text) return std::nullopt;
    return read_relayed_message(text.get());
}

RelayChannel::RelayChannel(WebKitUserContentManager* content, Sink sink)
    : content_(retain(content)), sink_(std::move(sink)) {
    // Connected first, as the engine asks, so no message comes before it.
    const std::string signal = std::string("script-message-with-reply-received::") + kRelayHandler;
    connection_ = SignalConnection(
        content, g_signal_connect(content, signal.c_str(), G_CALLBACK(on_message), this));
    registered_ = webkit_user_content_manager_register_script_message_handler_with_reply(
                      content, kRelayHandler, kBridgeWorld) != FALSE;
}

RelayChannel::~RelayChannel() {
    connection_.reset();
    if (registered_) {
        webkit_user_content_manager_unregister_script_message_handler_in_world(
            content_.get(), kRelayHandler, kBridgeWorld);
    }
}

gboolean RelayChannel::on_message(WebKitUserContentManager*, JSCValue* value,
                                  WebKitScriptMessageReply* reply, gpointer data) {
    auto* self = static_cast<RelayChannel*>(data);
    return guarded("relayed bridge call", [&]() -> gboolean {
        auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
        auto call = read_relayed_call(value);
        if (!call) {
            // Only the host's script posts here, and it always sends this
            // shape: anything else is dropped without an answer.
            pending->finish(RelayAnswer{});
            return TRUE;
        }
        self->sink_(std::move(*call),
                    [pending](RelayAnswer answer) { pending->finish(answer); });
        return TRUE;
    });
}

}  // namespace veloria::host::gtk
