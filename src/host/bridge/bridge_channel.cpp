// Bridge calls over the channel object: one JSON text per call, answered by
// evaluating runCallback in the calling document.
#include "host/bridge/base64.hpp"
#include "host/bridge/bridge.hpp"
#include "host/bridge/bridge_decode.hpp"
#include "host/bridge/caller_identity.hpp"
#include "host/rules/script_json.hpp"

namespace veloria::host {
namespace {

// Bytes go as one base64 string literal, which the page scripts turn back
// into a Uint8Array; it needs no escaping, so it is written straight in.
// Bytes over the answer limit never get here (Bridge::dispatch); a JSON text
// over it fails the call through `error`.
std::string answer_script(std::uint64_t callback, std::uint64_t error, CommandOutput output) {
    if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&output)) {
        std::string script = "window.__veloriaShellCore.runBytesCallback(" + std::to_string(callback) + ", \"";
        script.reserve(script.size() + base64_length(bytes->size()) + 2);
        base64_append(*bytes, script);
        script += "\")";
        return script;
    }
    std::string value = script_json(std::get<nlohmann::json>(output));
    if (value.size() > kMaxAnswer) return run_callback_script(error, nlohmann::json(kAnswerTooLarge));
    std::string script = run_callback_opening(callback);
    script += value;
    script += ')';
    return script;
}

}  // namespace

void Bridge::handle_channel(std::string_view window_label, std::string_view text,
                            std::optional<std::string> source_url, ScriptSink reply,
                            FrameRole role) {
    // A message that cannot be read names no callback to answer: dropped.
    auto head = read_channel_head(text, host_.key());
    if (!head) return;
    if (!head->key_matches) {
        report_wrong_key(window_label);
        return;
    }
    if (!head->error) return;
    auto fail = [&](std::string failure) {
        reply(run_callback_script(*head->error, nlohmann::json(std::move(failure))));
    };
    if (head->oversized) return fail(std::string(kCallTooLarge));
    if (auto* invalid = std::get_if<std::string>(&head->call)) return fail(std::move(*invalid));
    auto& call = std::get<CallHead>(head->call);

    // Who called and whether it may: decided before the payload is parsed.
    const auto caller = classify_source_url(source_url, host_.local_origins());
    if (auto refused = refusal(call.identifier, window_label, caller)) return fail(refused->text);
    auto args = decode_channel_payload(text, head->bytes);
    if (!args) return fail(args.error().message);

    std::string caller_origin = "null";
    if (source_url) {
        if (auto parsed = url::parse(*source_url)) caller_origin = origin_of(*parsed);
    }
    // An answer for a page that has gone since would land in its successor.
    dispatch(std::move(call.identifier), std::move(*args), window_label, std::move(caller_origin), role,
             [this, reply = std::move(reply), ok = call.callback, err = call.error,
              label = std::string(window_label), page = host_.page_of(window_label)](
                 CallOutcome outcome) {
                 if (host_.page_of(label) != page) return;
                 if (auto* failure = std::get_if<CallFailure>(&outcome)) {
                     reply(run_callback_script(err, nlohmann::json(failure->text)));
                 } else {
                     reply(answer_script(ok, err, std::move(std::get<CommandOutput>(outcome))));
                 }
             });
}

}  // namespace veloria::host
