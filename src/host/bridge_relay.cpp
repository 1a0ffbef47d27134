// Bridge calls relayed from a frame's isolated script world: the key and the
// caller's origin come from that world, which the page cannot reach; the call
// itself is the page scripts' JSON text. Answers go back as JSON data.
#include "host/application_core.hpp"
#include "host/bridge.hpp"
#include "host/caller_identity.hpp"
#include "host/commands/arguments.hpp"
#include "host/run_key.hpp"

namespace veloria::host {
namespace {

RelayAnswer unreadable(std::string text) {
    return RelayAnswer{RelayAnswer::Kind::Unreadable, std::move(text)};
}

RelayAnswer answer(std::uint64_t id, CommandOutput output) {
    nlohmann::json text = {{"id", id}};
    if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&output)) {
        text["bytes"] = std::move(*bytes);
    } else {
        text["value"] = std::move(std::get<nlohmann::json>(output));
    }
    return RelayAnswer{RelayAnswer::Kind::Answer,
                       text.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
}

RelayAnswer failure(std::uint64_t id, std::string text) {
    return answer(id, nlohmann::json(std::move(text)));
}

}  // namespace

void Bridge::handle_relayed(std::string_view window_label, RelayedCall call, RelayReply reply) {
    if (!run_key_matches(call.key, core_.key())) {
        report_wrong_key(window_label);
        return reply(RelayAnswer{});
    }
    // The engine's own view of the frame, read like an Origin header.
    const auto caller = classify_origin_header(call.origin, core_.local_origins());
    if (call.text.size() > kMaxBridgeBody) {
        return reply(unreadable("call of " + std::to_string(call.text.size()) +
                                " bytes exceeds the bridge limit of " +
                                std::to_string(kMaxBridgeBody) + " bytes"));
    }
    auto message = nlohmann::json::parse(call.text, nullptr, false);
    if (message.is_discarded() || !message.is_object()) {
        return reply(unreadable("the call is not a JSON object"));
    }
    auto error_id = args::id_field(message, "error");
    if (!error_id) return reply(unreadable("invalid `error`: expected a non-negative integer"));
    auto success_id = args::id_field(message, "callback");
    if (!success_id) {
        return reply(failure(*error_id, "invalid `callback`: expected a non-negative integer"));
    }
    auto cmd = message.find("cmd");
    if (cmd == message.end() || !cmd->is_string() || cmd->get_ref<const std::string&>().empty()) {
        return reply(failure(*error_id, "invalid `cmd`: expected the command identifier as a string"));
    }
    auto payload = message.find("payload");
    Payload args = payload == message.end() ? nlohmann::json(nullptr) : std::move(*payload);

    // An answer for a page that has gone since would land in its successor.
    dispatch(cmd->get<std::string>(), std::move(args), window_label, caller,
             [this, reply = std::move(reply), ok = *success_id, err = *error_id,
              label = std::string(window_label), page = core_.page_of(window_label)](
                 CallOutcome outcome) {
                 if (core_.page_of(label) != page) return reply(RelayAnswer{});
                 if (auto* failed = std::get_if<CallFailure>(&outcome)) {
                     return reply(failure(err, std::move(failed->text)));
                 }
                 reply(answer(ok, std::move(std::get<CommandOutput>(outcome))));
             });
}

}  // namespace veloria::host
