// A bridge call over HTTP up to the permission decision and the decoding of
// an admitted call's body. Input lines: path after "velbridge://localhost/",
// Origin header (empty: none), Content-Type, Veloria-Key, Veloria-Callback,
// Veloria-Error; the rest is the body.
#include "bridge_fuzz_core.hpp"
#include "fuzz_input.hpp"
#include "host/bridge/bridge_decode.hpp"
#include "host/bridge/caller_identity.hpp"
#include "host/rules/script_json.hpp"

using namespace veloria;

// Follows a call through its stages: head, caller, permission, body. A stage that turns the call
// down ends the run after its answer is checked, so the body is decoded only for a call that was
// admitted.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& fuzz = fuzz::FuzzCore::get();
    fuzz::FuzzInput in(data, size);
    host::SchemeRequest request;
    request.method = "POST";
    // Each line() call consumes a line, so the order of these statements fixes the input format,
    // and existing inputs depend on it.
    request.url = "velbridge://localhost/" + std::string(in.line());
    const std::string_view origin = in.line();
    // An empty line leaves the header out altogether, which is a different case from a header with
    // an empty value.
    if (!origin.empty()) request.headers.push_back({"Origin", std::string(origin)});
    request.headers.push_back({"Content-Type", std::string(in.line())});
    request.headers.push_back({"Veloria-Key", std::string(in.line())});
    request.headers.push_back({"Veloria-Callback", std::string(in.line())});
    request.headers.push_back({"Veloria-Error", std::string(in.line())});
    // rest() consumes nothing, so both calls see the same bytes and the two iterators form one
    // range.
    request.body.assign(in.rest().begin(), in.rest().end());

    auto head = host::read_http_head(request, fuzz.core->key());
    auto* call = std::get_if<host::CallHead>(&head);
    if (call == nullptr) {
        const auto& failure = std::get<host::CallFailure>(head);
        // A 403 must come without text; any other failure status must explain itself.
        fuzz::require(failure.status == 403 ? failure.text.empty() : !failure.text.empty());
        return 0;
    }
    fuzz::require(!call->identifier.empty());
    const auto caller = host::classify_origin_header(
        origin.empty() ? std::nullopt : std::optional(origin), fuzz.core->local_origins());
    if (auto refused = fuzz.bridge->refusal(call->identifier, "main", caller)) {
        // The text is compared exactly: a refused "x" must read "Command x not allowed by ACL".
        fuzz::require(refused->text == "Command " + call->identifier + " not allowed by ACL");
        return 0;
    }
    if (auto args = host::decode_http_body(request)) {
        if (auto* json = std::get_if<nlohmann::json>(&*args)) {
            (void)host::script_json(*json);
        }
    } else {
        fuzz::require(!args.error().message.empty());
    }
    return 0;
}
