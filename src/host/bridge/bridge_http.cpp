// Bridge calls over HTTP requests to the bridge scheme.
#include "host/bridge/bridge.hpp"
#include "host/bridge/bridge_decode.hpp"
#include "host/rules/http_headers.hpp"

namespace veloria::host {
namespace {

constexpr std::string_view kAllowedHeaders = "Content-Type, Veloria-Key, Veloria-Callback, Veloria-Error";

std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

// The answer may be read by the document that called, and only by it: the
// engine compares this header with the caller's origin. Who may call at all
// is the permission check's decision, made before anything ran.
std::vector<HttpHeader> cors_headers(std::optional<std::string_view> origin) {
    return {{"Access-Control-Allow-Origin", origin ? std::string(*origin) : std::string("*")},
            {"Vary", "Origin"}};
}

SchemeResponse text_response(int status, std::string_view text,
                             std::optional<std::string_view> origin) {
    SchemeResponse response{status, cors_headers(origin), bytes_of(text)};
    if (!text.empty()) response.headers.push_back({"Content-Type", "text/plain; charset=utf-8"});
    return response;
}

SchemeResponse outcome_response(CallOutcome outcome, std::optional<std::string_view> origin) {
    if (auto* failure = std::get_if<CallFailure>(&outcome)) {
        return text_response(failure->status, failure->text, origin);
    }
    auto& output = std::get<CommandOutput>(outcome);
    SchemeResponse response{200, cors_headers(origin), {}};
    if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&output)) {
        response.headers.push_back({"Content-Type", "application/octet-stream"});
        response.body = std::move(*bytes);
    } else {
        std::string text = std::get<nlohmann::json>(output).dump(
            -1, ' ', false, nlohmann::json::error_handler_t::replace);
        // Bytes over the answer limit never get here (Bridge::dispatch).
        if (text.size() > kMaxAnswer) return text_response(400, kAnswerTooLarge, origin);
        response.headers.push_back({"Content-Type", "application/json"});
        response.body = bytes_of(text);
    }
    return response;
}

}  // namespace

void Bridge::handle_http(std::string_view window_label, SchemeRequest request,
                         SchemeResponder respond) {
    const auto origin_header = find_header(request.headers, "Origin");
    // The answer's CORS headers name the origin; keep a copy past `request`.
    const std::optional<std::string> origin =
        origin_header ? std::optional<std::string>(*origin_header) : std::nullopt;

    if (request.method == "OPTIONS") {
        SchemeResponse preflight{204, cors_headers(origin), {}};
        preflight.headers.push_back({"Access-Control-Allow-Methods", "POST"});
        preflight.headers.push_back({"Access-Control-Allow-Headers", std::string(kAllowedHeaders)});
        preflight.headers.push_back({"Access-Control-Max-Age", "600"});
        return respond(std::move(preflight));
    }
    if (request.method != "POST") {
        auto response = text_response(405, "bridge calls must be POST requests", origin);
        response.headers.push_back({"Allow", "POST, OPTIONS"});
        return respond(std::move(response));
    }
    auto head = read_http_head(request, host_.key());
    if (auto* failure = std::get_if<CallFailure>(&head)) {
        if (failure->status == 403) report_wrong_key(window_label);
        return respond(text_response(failure->status, failure->text, origin));
    }
    auto& call = std::get<CallHead>(head);
    // Who called and whether it may: decided before the body is decoded.
    if (auto refused = refusal_for_origin(call.identifier, window_label, origin)) {
        return respond(text_response(refused->status, refused->text, origin));
    }
    auto args = decode_http_body(request);
    if (!args) return respond(text_response(400, args.error().message, origin));
    // The Origin header does not say whether a same-origin frame or the top
    // document sent it.
    dispatch(std::move(call.identifier), std::move(*args), window_label, origin.value_or("null"),
             FrameRole::Unknown,
             [respond = std::move(respond), origin](CallOutcome outcome) {
                 respond(outcome_response(std::move(outcome), origin));
             });
}

}  // namespace veloria::host
