#include "host/bridge/bridge_decode.hpp"

#include <charconv>

#include "host/bridge/base64.hpp"
#include "host/bridge/page_json.hpp"
#include "host/bridge/run_key.hpp"
#include "host/host_schemes.hpp"
#include "host/rules/ascii.hpp"
#include "host/rules/http_headers.hpp"
#include "url/url.hpp"

namespace veloria::host {
namespace {

using Json = nlohmann::json;

// The run's key is 20 characters; a command identifier is short.
constexpr std::size_t kMaxKey = 64;
constexpr std::size_t kMaxCommand = 1024;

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

// Reads the head's known fields, each a plain value within its bound, and
// stops at "payload", so a refused call never has its arguments parsed. Any
// other field, a repeated one, or one out of bounds makes it no call.
class HeadReader final : public Json::json_sax_t {
public:
    std::optional<std::string> sent_key, cmd;
    std::optional<Json> callback, error;
    bool bytes = false;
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
        field_ = Field::None;
        for (const auto& [known, field] : kFields) {
            if (name == known) field_ = field;
        }
        if (field_ == Field::None || (seen_ & bit(field_)) != 0) return false;
        seen_ |= bit(field_);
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
    enum class Field { None, Key, Cmd, Callback, Error, Bytes };
    static constexpr std::pair<std::string_view, Field> kFields[] = {
        {"key", Field::Key}, {"cmd", Field::Cmd}, {"callback", Field::Callback},
        {"error", Field::Error}, {"bytes", Field::Bytes}};
    static unsigned bit(Field field) { return 1u << static_cast<unsigned>(field); }

    bool value(Json v) {
        if (depth_ != 1) return false;
        switch (field_) {
        // Another plain value is a wrong key, or a call without a command,
        // answered as such; only a text is bounded.
        case Field::Key:
            if (v.is_string() && v.get_ref<const std::string&>().size() > kMaxKey) return false;
            if (v.is_string()) sent_key = std::move(v.get_ref<std::string&>());
            return true;
        case Field::Cmd:
            if (v.is_string() && v.get_ref<const std::string&>().size() > kMaxCommand) return false;
            if (v.is_string()) cmd = std::move(v.get_ref<std::string&>());
            return true;
        case Field::Callback:
            callback = std::move(v);
            return true;
        case Field::Error:
            error = std::move(v);
            return true;
        case Field::Bytes:
            if (!v.is_boolean()) return false;
            bytes = v.get<bool>();
            return true;
        case Field::None:
            break;
        }
        return false;
    }

    std::size_t depth_ = 0;
    Field field_ = Field::None;
    unsigned seen_ = 0;
};

std::optional<std::uint64_t> field_id(const std::optional<Json>& field) {
    if (!field) return std::nullopt;
    return page_integer(*field);
}

// Over the bridge's limit whatever its payload holds: answered kCallTooLarge.
bool oversized_text(std::string_view text, bool bytes) {
    return text.size() > kMaxChannelText || (!bytes && text.size() > kMaxHeadText + kMaxCallPayload);
}

bool take(std::string_view text, std::size_t& at, std::string_view expected) {
    if (text.substr(at, expected.size()) != expected) return false;
    at += expected.size();
    return true;
}

// A JSON integer the page may use as an id: no leading zero, at most
// kMaxPageInteger.
std::optional<std::uint64_t> take_id(std::string_view text, std::size_t& at) {
    const std::size_t start = at;
    std::uint64_t value = 0;
    while (at < text.size() && at - start < 16 && text[at] >= '0' && text[at] <= '9') {
        value = value * 10 + static_cast<std::uint64_t>(text[at] - '0');
        ++at;
    }
    const std::size_t digits = at - start;
    if (digits == 0 || (digits > 1 && text[start] == '0') || value > kMaxPageInteger) return std::nullopt;
    return value;
}

// The head exactly as the page scripts write it, read without the JSON
// parser: {"error":<id>,"callback":<id>,"cmd":"<printable ASCII>", then
// "bytes":true, or not, then "payload":. Every call the page scripts make
// takes this road; any other text goes to the full reader, which gives
// these texts the same head.
std::optional<ChannelHead> read_plain_head(std::string_view text) {
    std::size_t at = 0;
    if (!take(text, at, "{\"error\":")) return std::nullopt;
    auto error = take_id(text, at);
    if (!error || !take(text, at, ",\"callback\":")) return std::nullopt;
    auto callback = take_id(text, at);
    if (!callback || !take(text, at, ",\"cmd\":\"")) return std::nullopt;
    const std::size_t cmd_start = at;
    while (at < text.size() && at - cmd_start <= kMaxCommand && text[at] >= 0x20 && text[at] <= 0x7E &&
           text[at] != '"' && text[at] != '\\') {
        ++at;
    }
    const std::size_t cmd_end = at;
    if (cmd_end == cmd_start || cmd_end - cmd_start > kMaxCommand || !take(text, at, "\",")) {
        return std::nullopt;
    }
    ChannelHead head;
    head.bytes = take(text, at, "\"bytes\":true,");
    if (!take(text, at, "\"payload\":")) return std::nullopt;
    head.error = *error;
    head.call = CallHead{std::string(text.substr(cmd_start, cmd_end - cmd_start)), *callback, *error};
    head.oversized = oversized_text(text, head.bytes);
    head.payload_at = at;
    return head;
}

Result<Payload> bytes_within_limit(std::vector<std::uint8_t> bytes) {
    if (bytes.size() > kMaxCallPayload) return make_error(std::string(kCallTooLarge));
    return Payload{std::move(bytes)};
}

}  // namespace

std::variant<CallHead, CallFailure> read_http_head(const SchemeRequest& request,
                                                   std::string_view run_key) {
    const auto sent_key = find_header(request.headers, kKeyHeader);
    if (!sent_key || !run_key_matches(*sent_key, run_key)) return CallFailure{403, ""};
    // Backends stop reading at one byte past the limit, so this is all the
    // size a page can make the host hold.
    if (request.body.size() > kMaxCallPayload) return CallFailure{413, std::string(kCallTooLarge)};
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
    if (auto plain = read_plain_head(text)) return plain;
    // The head is bounded, so only its first part is ever read here, however
    // long the text.
    const std::string_view head_text = text.substr(0, kMaxHeadText);
    HeadReader reader;
    Json::sax_parse(head_text.begin(), head_text.end(), &reader);
    if (!reader.reached_payload && !reader.ended) return std::nullopt;

    ChannelHead head;
    head.key_matches = reader.sent_key && run_key_matches(*reader.sent_key, run_key);
    head.error = field_id(reader.error);
    head.bytes = reader.bytes;
    head.oversized = oversized_text(text, reader.bytes);
    const auto callback = field_id(reader.callback);
    if (!callback) {
        head.call = std::string("invalid `callback`: expected a non-negative integer");
    } else if (!reader.cmd || reader.cmd->empty()) {
        head.call = std::string("invalid `cmd`: expected the command identifier as a string");
    } else {
        head.call = CallHead{std::move(*reader.cmd), *callback, head.error.value_or(0)};
    }
    return head;
}

Result<Payload> decode_channel_payload(std::string_view text, bool bytes, std::size_t payload_at) {
    // After a plain head the text is `<head>"payload":<value>}`: the value
    // alone is read. Where it does not read so, the whole message is, for
    // the same answer or the same error.
    if (payload_at != 0 && payload_at < text.size() && text.back() == '}') {
        const std::string_view value = text.substr(payload_at, text.size() - payload_at - 1);
        if (bytes) {
            // Base64 holds no character a JSON string would escape.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                if (auto decoded = base64_decode(value.substr(1, value.size() - 2))) {
                    return bytes_within_limit(std::move(*decoded));
                }
            }
        } else if (auto payload = parse_page_json(value, "the message")) {
            return Payload{std::move(*payload)};
        }
    }
    // The message object around the arguments is the channel's own level.
    auto message = parse_page_json(text, "the message", 1);
    if (!message) return message.error();
    if (!message->is_object()) return make_error("the message is not a JSON object");
    auto payload = message->find("payload");
    if (!bytes) {
        if (payload == message->end()) return Payload{Json(nullptr)};
        return Payload{std::move(*payload)};
    }
    if (payload == message->end() || !payload->is_string()) {
        return make_error("the bytes of the call must be a base64 string");
    }
    auto decoded = base64_decode(payload->get_ref<const std::string&>());
    if (!decoded) return make_error("the bytes of the call are not valid base64");
    return bytes_within_limit(std::move(*decoded));
}

}  // namespace veloria::host
