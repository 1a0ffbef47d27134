// Bridge calls over the channel object: one JSON text per call, answered by
// evaluating runCallback in the calling document.
#include "host/application_core.hpp"
#include "host/bridge.hpp"
#include "host/caller_identity.hpp"
#include "host/commands/arguments.hpp"
#include "host/event_system.hpp"
#include "host/run_key.hpp"

namespace veloria::host {
namespace {

// Drops the error text of `id_field`: the caller either stays silent or sends its own message.
std::optional<std::uint64_t> callback_id(const nlohmann::json& message, const char* name) {
    auto id = args::id_field(message, name);
    if (!id) return std::nullopt;
    return *id;
}

// Raw bytes have no JSON form of their own, so {1, 255} reaches the callback as [1,255]; JSON
// output is passed on unchanged.
nlohmann::json answer_value(CommandOutput output) {
    if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&output)) {
        return nlohmann::json(std::move(*bytes));  // an array of byte values
    }
    return std::move(std::get<nlohmann::json>(output));
}

}  // namespace

void Bridge::handle_channel(std::string_view window_label, std::string_view text,
                            std::optional<std::string> source_url, ScriptSink reply) {
    // A message that cannot be read names no callback to answer: dropped.
    if (text.size() > kMaxBridgeBody) return;
    // With exceptions turned off, bad JSON comes back as a discarded value. The next line drops it
    // together with arrays and plain values, which have no fields to look up.
    auto message = nlohmann::json::parse(text, nullptr, false);
    if (message.is_discarded() || !message.is_object()) return;

    auto key = message.find("key");
    // The type test must come before `get_ref`, which throws on a value that is not a string. The
    // key is checked before either callback id is read, so a wrong key is reported to the host but
    // the page gets no answer.
    if (key == message.end() || !key->is_string() ||
        !run_key_matches(key->get_ref<const std::string&>(), core_.key())) {
        report_wrong_key(window_label);
        return;
    }
    // The error id is read first because every later complaint is delivered through it. A bad
    // `callback` can still be answered this way, while a bad `error` leaves nowhere to send
    // anything.
    const auto error_id = callback_id(message, "error");
    if (!error_id) return;
    const auto success_id = callback_id(message, "callback");
    // Usable only until `reply` is moved into the outcome handler below.
    auto fail = [&](std::string text) {
        reply(run_callback_script(*error_id, nlohmann::json(std::move(text))));
    };
    if (!success_id) return fail("invalid `callback`: expected a non-negative integer");
    auto cmd = message.find("cmd");
    if (cmd == message.end() || !cmd->is_string() || cmd->get_ref<const std::string&>().empty()) {
        return fail("invalid `cmd`: expected the command identifier as a string");
    }
    auto payload = message.find("payload");
    // A missing payload becomes JSON null, which `args::object` later reads as an empty object.
    // The move empties only this one member, so `cmd` still points at its string.
    Payload args = payload == message.end() ? nlohmann::json(nullptr) : std::move(*payload);

    const auto caller = classify_source_url(source_url, core_.local_origins());
    // An answer for a page that has gone since would land in its successor.
    dispatch(cmd->get<std::string>(), std::move(args), window_label, caller,
             [this, reply = std::move(reply), ok = *success_id, err = *error_id,
              label = std::string(window_label), page = core_.page_of(window_label)](
                 CallOutcome outcome) {
                 // `page` was read when the call was dispatched and is compared with the page the
                 // window holds now. The handler may run after this method has returned, so it
                 // keeps its own copy of the label, and the `Bridge` must still exist then.
                 if (core_.page_of(label) != page) return;
                 if (auto* failure = std::get_if<CallFailure>(&outcome)) {
                     reply(run_callback_script(err, nlohmann::json(failure->text)));
                 } else {
                     reply(run_callback_script(ok, answer_value(std::move(std::get<CommandOutput>(outcome)))));
                 }
             });
}

}  // namespace veloria::host
