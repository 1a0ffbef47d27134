#include "host/bridge/bridge_decode.hpp"

#include <charconv>

#include "host/bridge/page_json.hpp"
#include "host/bridge/run_key.hpp"
#include "host/host_schemes.hpp"
#include "host/rules/ascii.hpp"
#include "host/rules/http_headers.hpp"
#include "url/url.hpp"

namespace veloria::host {
namespace {

using Json = nlohmann::json;

std::optional<std::uint64_t> header_id(std::optional<std::string_view> text) {
    if (!text || text->empty() || text->size() > 16) return std::nullopt;
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return value;
}

// "velbridge://localhost/<percent-encoded identifier>[?query][#fragment]"
std::optional<std::string> command_from_url(std::string_view url) {
    const std::string prefix = std::string(kBridgeScheme) + "://localhost/";
    if (!url.starts_with(prefix)) return std::nullopt;
    std::string_view path = url.substr(prefix.size());
    path = path.substr(0, path.find_first_of("?#"));
    if (path.empty()) return std::nullopt;
    return url::percent_decode(path);
}

std::string_view media_type(std::string_view content_type) {
    content_type = content_type.substr(0, content_type.find(';'));
    while (!content_type.empty() && content_type.back() == ' ') content_type.remove_suffix(1);
    while (!content_type.empty() && content_type.front() == ' ') content_type.remove_prefix(1);
    return content_type;
}

// Collects the plain values at the top level of the message and stops at
// "payload", so a refused call never has its arguments parsed.
class HeadReader final : public Json::json_sax_t {
public:
    Json fields = Json::object();
    bool reached_payload = false;
    bool ended = false;

    bool null() override { return value(nullptr); }
    bool boolean(bool v) override { return value(v); }
    bool number_integer(number_integer_t v) override { return value(v); }
    bool number_unsigned(number_unsigned_t v) override { return value(v); }
    bool number_float(number_float_t v, const string_t&) override { return value(v); }
    bool string(string_t& v) override { return value(std::move(v)); }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override {
        if (depth_ != 0) return false;  // a head field that is not a plain value
        depth_ = 1;
        return true;
    }
    bool key(string_t& name) override {
        if (name == "payload") {
            reached_payload = true;
            return false;
        }
        key_ = std::move(name);
        return true;
    }
    bool end_object() override {
        ended = true;
        return true;
    }
    bool start_array(std::size_t) override { return false; }
    bool end_array() override { return false; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    bool value(Json v) {
        if (depth_ != 1) return false;
        fields[key_] = std::move(v);
        return true;
    }

    std::size_t depth_ = 0;
    std::string key_;
};

std::optional<std::uint64_t> field_id(const Json& fields, const char* name) {
    auto it = fields.find(name);
    if (it == fields.end()) return std::nullopt;
    return page_integer(*it);
}

}  // namespace

std::variant<CallHead, CallFailure> read_http_head(const SchemeRequest& request,
                                                   std::string_view run_key) {
    const auto sent_key = find_header(request.headers, kKeyHeader);
    if (!sent_key || !run_key_matches(*sent_key, run_key)) return CallFailure{403, ""};
    // Backends stop reading at one byte past the limit, so this is all the
    // size a page can make the host hold.
    if (request.body.size() > kMaxBridgeBody) {
        return CallFailure{413, "request body exceeds the bridge limit of " +
                                    std::to_string(kMaxBridgeBody) + " bytes"};
    }
    auto identifier = command_from_url(request.url);
    if (!identifier) return CallFailure{400, "the request URL names no command"};
    const auto callback = header_id(find_header(request.headers, kCallbackHeader));
    const auto error = header_id(find_header(request.headers, kErrorHeader));
    if (!callback || !error) {
        return CallFailure{
            400, "missing or invalid Veloria-Callback or Veloria-Error header: expected a non-negative integer"};
    }
    return CallHead{std::move(*identifier), *callback, *error};
}

Result<Payload> decode_http_body(const SchemeRequest& request) {
    const auto content_type = find_header(request.headers, "Content-Type");
    const std::string_view type = content_type ? media_type(*content_type) : std::string_view();
    if (equal_ignoring_case(type, "application/octet-stream")) return Payload{request.body};
    if (!equal_ignoring_case(type, "application/json") && !(type.empty() && request.body.empty())) {
        return make_error("unsupported Content-Type `" + std::string(type) +
                          "`: send application/json or application/octet-stream");
    }
    if (request.body.empty()) return Payload{Json(nullptr)};
    auto json = parse_page_json(std::span<const std::uint8_t>(request.body), "the request body");
    if (!json) return json.error();
    return Payload{std::move(*json)};
}

std::optional<ChannelHead> read_channel_head(std::string_view text, std::string_view run_key) {
    if (text.size() > kMaxBridgeBody) return std::nullopt;
    HeadReader reader;
    Json::sax_parse(text.begin(), text.end(), &reader);
    if (!reader.reached_payload && !reader.ended) return std::nullopt;
    const Json& fields = reader.fields;

    ChannelHead head;
    auto key = fields.find("key");
    head.key_matches = key != fields.end() && key->is_string() &&
                       run_key_matches(key->get_ref<const std::string&>(), run_key);
    head.error = field_id(fields, "error");
    const auto callback = field_id(fields, "callback");
    auto cmd = fields.find("cmd");
    if (!callback) {
        head.call = std::string("invalid `callback`: expected a non-negative integer");
    } else if (cmd == fields.end() || !cmd->is_string() || cmd->get_ref<const std::string&>().empty()) {
        head.call = std::string("invalid `cmd`: expected the command identifier as a string");
    } else {
        head.call = CallHead{cmd->get<std::string>(), *callback, head.error.value_or(0)};
    }
    return head;
}

Result<Payload> decode_channel_payload(std::string_view text) {
    // The message object around the arguments is the channel's own level.
    auto message = parse_page_json(text, "the message", 1);
    if (!message) return message.error();
    if (!message->is_object()) return make_error("the message is not a JSON object");
    auto payload = message->find("payload");
    if (payload == message->end()) return Payload{Json(nullptr)};
    return Payload{std::move(*payload)};
}

}  // namespace veloria::host
