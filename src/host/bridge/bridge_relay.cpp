// Bridge calls relayed from a frame's isolated script world: the key and the
// caller's origin come from that world, which the page cannot reach; the call
// itself is the page scripts' JSON text. Answers go back as JSON data.
#include "host/bridge/base64.hpp"
#include "host/bridge/bridge.hpp"
#include "host/bridge/bridge_decode.hpp"
#include "host/bridge/run_key.hpp"

namespace veloria::host {
namespace {

RelayAnswer unreadable(std::string text) {
    return RelayAnswer{RelayAnswer::Kind::Unreadable, std::move(text)};
}

// {"id":<id>,"value":<JSON>}, or {"id":<id>,"bytes":"<base64>"}: written
// straight into one text, the bytes encoded in place. Bytes over the answer
// limit never get here (Bridge::dispatch); a JSON text over it fails the
// call through `error_id`.
RelayAnswer answer(std::uint64_t id, const CommandOutput& output, std::uint64_t error_id) {
    std::string text = "{\"id\":" + std::to_string(id);
    if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&output)) {
        text.reserve(text.size() + base64_length(bytes->size()) + 12);
        text += ",\"bytes\":\"";
        base64_append(*bytes, text);
        text += "\"}";
    } else {
        std::string value = std::get<nlohmann::json>(output).dump(
            -1, ' ', false, nlohmann::json::error_handler_t::replace);
        if (value.size() > kMaxAnswer) return answer(error_id, nlohmann::json(kAnswerTooLarge), error_id);
        text += ",\"value\":";
        text += value;
        text += '}';
    }
    return RelayAnswer{RelayAnswer::Kind::Answer, std::move(text)};
}

RelayAnswer failure(std::uint64_t id, std::string_view text) {
    return answer(id, CommandOutput{nlohmann::json(text)}, id);
}

}  // namespace

void Bridge::handle_relayed(std::string_view window_label, RelayedCall call, RelayReply reply) {
    if (!run_key_matches(call.key, host_.key())) {
        report_wrong_key(window_label);
        return reply(RelayAnswer{});
    }
    // The head only: the payload is parsed once the call is admitted.
    auto head = read_channel_head(call.text, host_.key());
    if (!head) return reply(unreadable("the call is not a JSON object in the page scripts' form"));
    if (!head->error) return reply(unreadable("invalid `error`: expected a non-negative integer"));
    const std::uint64_t error_id = *head->error;
    if (head->oversized) return reply(failure(error_id, kCallTooLarge));
    if (auto* invalid = std::get_if<std::string>(&head->call)) {
        return reply(failure(error_id, std::move(*invalid)));
    }
    auto& head_call = std::get<CallHead>(head->call);

    // The engine's own view of the frame, read like an Origin header.
    if (auto refused = refusal_for_origin(head_call.identifier, window_label, call.origin)) {
        return reply(failure(error_id, std::move(refused->text)));
    }
    auto args = decode_channel_payload(call.text, head->bytes, head->payload_at);
    if (!args) return reply(failure(error_id, std::move(args.error().message)));

    std::string caller_origin = call.origin.empty() ? std::string("null") : call.origin;
    // An answer for a page that has gone since would land in its successor.
    const FrameRole role = call.top_document ? FrameRole::Top : FrameRole::Frame;
    dispatch(std::move(head_call.identifier), std::move(*args), window_label, std::move(caller_origin), role,
             [this, reply = std::move(reply), ok = head_call.callback, err = error_id,
              label = std::string(window_label), page = host_.page_of(window_label)](
                 CallOutcome outcome) {
                 if (host_.page_of(label) != page) return reply(RelayAnswer{});
                 if (auto* failed = std::get_if<CallFailure>(&outcome)) {
                     return reply(failure(err, std::move(failed->text)));
                 }
                 reply(answer(ok, std::get<CommandOutput>(outcome), err));
             });
}

}  // namespace veloria::host
