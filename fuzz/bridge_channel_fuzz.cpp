// A bridge call over the channel up to the permission decision and the
// decoding of an admitted call's payload. Input: the sender's URL as the
// engine reports it on the first line (empty: unknown), the message after.
#include "bridge_fuzz_core.hpp"
#include "fuzz_input.hpp"
#include "host/bridge/bridge_decode.hpp"
#include "host/bridge/caller_identity.hpp"
#include "host/rules/script_json.hpp"

using namespace veloria;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& fuzz = fuzz::FuzzCore::get();
    fuzz::FuzzInput in(data, size);
    const std::string_view source = in.line();
    const std::string_view text = in.rest();

    auto head = host::read_channel_head(text, fuzz.core->key());
    if (!head || !head->key_matches || !head->error) return 0;
    auto* call = std::get_if<host::CallHead>(&head->call);
    if (call == nullptr) {
        fuzz::require(!std::get<std::string>(head->call).empty());
        return 0;
    }
    fuzz::require(!call->identifier.empty() && call->error == *head->error);
    const std::optional<std::string> source_url =
        source.empty() ? std::nullopt : std::optional(std::string(source));
    const auto caller = host::classify_source_url(source_url, fuzz.core->local_origins());
    if (fuzz.bridge->refusal(call->identifier, "main", caller)) return 0;
    if (auto args = host::decode_channel_payload(text, head->bytes)) {
        if (auto* json = std::get_if<nlohmann::json>(&*args)) {
            (void)host::run_callback_script(call->callback, *json);
        }
    } else {
        fuzz::require(!args.error().message.empty());
    }
    return 0;
}
