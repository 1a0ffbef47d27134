// Bridge calls over HTTP requests to the bridge scheme.
#include <charconv>

#include "host/application_core.hpp"
#include "host/bridge.hpp"
#include "host/caller_identity.hpp"
#include "host/http_headers.hpp"
#include "host/run_key.hpp"
#include "url/url.hpp"

namespace veloria::host {
namespace {

// Sent in the preflight answer. A browser does not send a cross-origin request carrying a custom
// header that is missing from this list, so a new bridge header has to be added here too.
constexpr std::string_view kAllowedHeaders = "Content-Type, Veloria-Key, Veloria-Callback, Veloria-Error";

std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

// The answer may be read by the document that called, and only by it: the
// engine compares this header with the caller's origin. Who may call at all
// is the permission check's decision, made before anything ran.
std::vector<HttpHeader> cors_headers(std::optional<std::string_view> origin) {
    // `Vary` keeps a cache from giving one origin an answer that was made out to another. A
    // request without an Origin header gets the wildcard.
    return {{"Access-Control-Allow-Origin", origin ? std::string(*origin) : std::string("*")},
            {"Vary", "Origin"}};
}

SchemeResponse text_response(int status, std::string_view text,
                             std::optional<std::string_view> origin) {
    SchemeResponse response{status, cors_headers(origin), bytes_of(text)};
    // An answer with no text, such as the one for a wrong key, carries no content type.
    if (!text.empty()) response.headers.push_back({"Content-Type", "text/plain; charset=utf-8"});
    return response;
}

// A failure keeps its own status and text, while success is always 200. The content type tells the
// page which of the two output kinds it received: raw bytes or JSON.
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
        response.headers.push_back({"Content-Type", "application/json"});
        // The `replace` handler swaps invalid UTF-8 for the replacement character; the default
        // handler would throw in the middle of answering.
        response.body = bytes_of(std::get<nlohmann::json>(output).dump(
            -1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    return response;
}

bool is_callback_id(std::optional<std::string_view> text) {
    // Sixteen decimal digits always fit into 64 bits, so the conversion below cannot overflow.
    if (!text || text->empty() || text->size() > 16) return false;
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    // The end test refuses trailing characters: "42" passes, while "4x" stops after the 4 and
    // fails. A sign or a leading space fails too, since `from_chars` takes neither for an unsigned
    // value.
    return error == std::errc() && end == text->data() + text->size();
}

// "velbridge://localhost/<percent-encoded identifier>[?query][#fragment]"
std::optional<std::string> command_from_url(std::string_view url) {
    const std::string prefix = std::string(kBridgeScheme) + "://localhost/";
    if (!url.starts_with(prefix)) return std::nullopt;
    std::string_view path = url.substr(prefix.size());
    // The query and fragment are cut off before decoding, so an encoded "%3F" stays part of the
    // identifier. For example, "plugin%3Aapp%7Cname?x=1" is cut to "plugin%3Aapp%7Cname" and
    // decodes to "plugin:app|name".
    path = path.substr(0, path.find_first_of("?#"));
    if (path.empty()) return std::nullopt;
    return url::percent_decode(path);
}

// Cuts off parameters and outer spaces, so "application/json; charset=utf-8" gives
// "application/json". The result is a view into the argument and lives no longer than that text.
std::string_view media_type(std::string_view content_type) {
    content_type = content_type.substr(0, content_type.find(';'));
    while (!content_type.empty() && content_type.back() == ' ') content_type.remove_suffix(1);
    while (!content_type.empty() && content_type.front() == ' ') content_type.remove_prefix(1);
    return content_type;
}

// Folds ASCII letters only, so the result does not depend on the locale.
bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Turns the body into raw bytes or JSON according to its content type. The caller has to check the
// size first, because this copies or parses the whole body.
Result<Payload> decode_body(const SchemeRequest& request) {
    const auto content_type = find_header(request.headers, "Content-Type");
    const std::string_view type = content_type ? media_type(*content_type) : std::string_view();
    // Tested before the empty-body case below, so an empty octet-stream body stays raw bytes and
    // does not become null.
    if (iequals(type, "application/octet-stream")) return Payload{request.body};
    // A missing content type is accepted only when there is no body to interpret.
    if (!iequals(type, "application/json") && !(type.empty() && request.body.empty())) {
        return make_error("unsupported Content-Type `" + std::string(type) +
                          "`: send application/json or application/octet-stream");
    }
    // Empty text is not valid JSON, so it has to be caught before the parser sees it. Null stands
    // for a call without arguments.
    if (request.body.empty()) return Payload{nlohmann::json(nullptr)};
    auto json = nlohmann::json::parse(request.body.begin(), request.body.end(), nullptr, false);
    if (json.is_discarded()) return make_error("the request body is not valid JSON");
    return Payload{std::move(json)};
}

}  // namespace

void Bridge::handle_http(std::string_view window_label, SchemeRequest request,
                         SchemeResponder respond) {
    const auto origin_header = find_header(request.headers, "Origin");
    // The answer's CORS headers name the origin; keep a copy past `request`.
    const std::optional<std::string> origin =
        origin_header ? std::optional<std::string>(*origin_header) : std::nullopt;

    // Answered ahead of the key check because a browser's preflight only announces the custom
    // headers and does not carry their values. Nothing is dispatched on this path.
    if (request.method == "OPTIONS") {
        SchemeResponse preflight{204, cors_headers(origin), {}};
        preflight.headers.push_back({"Access-Control-Allow-Methods", "POST"});
        preflight.headers.push_back({"Access-Control-Allow-Headers", std::string(kAllowedHeaders)});
        preflight.headers.push_back({"Access-Control-Max-Age", "600"});
        return respond(std::move(preflight));
    }
    if (request.method != "POST") {
        auto response = text_response(405, "bridge calls must be POST requests", origin);
        // HTTP requires a 405 answer to list the methods that are accepted.
        response.headers.push_back({"Allow", "POST, OPTIONS"});
        return respond(std::move(response));
    }
    // The key comes before the URL, the ids and the body, so a caller without it gets the same
    // empty 403 whatever else is wrong with the request.
    const auto sent_key = find_header(request.headers, kKeyHeader);
    if (!sent_key || !run_key_matches(*sent_key, core_.key())) {
        report_wrong_key(window_label);
        return respond(text_response(403, "", origin));
    }
    auto identifier = command_from_url(request.url);
    if (!identifier) {
        return respond(text_response(400, "the request URL names no command", origin));
    }
    // The answer travels in the HTTP response itself, so the ids are checked for form and their
    // values are not used afterwards.
    if (!is_callback_id(find_header(request.headers, kCallbackHeader)) ||
        !is_callback_id(find_header(request.headers, kErrorHeader))) {
        return respond(text_response(
            400, "missing or invalid Veloria-Callback or Veloria-Error header: expected a non-negative integer",
            origin));
    }
    // Must stay ahead of `decode_body`, so that an oversized body is neither copied nor parsed.
    if (request.body.size() > kMaxBridgeBody) {
        return respond(text_response(
            413, "request body of " + std::to_string(request.body.size()) +
                     " bytes exceeds the bridge limit of " + std::to_string(kMaxBridgeBody) + " bytes",
            origin));
    }
    auto args = decode_body(request);
    if (!args) return respond(text_response(400, args.error().message, origin));

    const auto caller = classify_origin_header(origin, core_.local_origins());
    // `respond` is moved into the handler, so every early answer has to be given above this call.
    // The handler holds its own copy of the origin because it may run after `request` is gone.
    dispatch(std::move(*identifier), std::move(*args), window_label, caller,
             [respond = std::move(respond), origin](CallOutcome outcome) {
                 respond(outcome_response(std::move(outcome), origin));
             });
}

}  // namespace veloria::host
