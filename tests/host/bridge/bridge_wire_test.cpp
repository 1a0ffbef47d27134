// Bytes, size limits and the head reader on every transport: bytes go as
// bytes over HTTP and as one base64 string on the JSON transports, the limit
// is on the arguments themselves, and a message's head is read within fixed
// bounds before anything else.
#include <gtest/gtest.h>

#include "host/bridge/base64.hpp"
#include "host/bridge/bridge_decode.hpp"
#include "host/page_state/image_resource.hpp"
#include "host_fixture.hpp"

namespace veloria::host::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Checks how arguments and answers are carried over HTTP, the channel and the relay, and how the
// start of a message is read. Two tests cover the base64 functions alone; the fixture's helpers
// then send a call over a named transport and fold the reply into an Outcome, so the same
// expectations serve the three roads. On the JSON roads callback 7 means success and 8 failure,
// and bytes are compared as base64. The last two tests call read_channel_head directly, the final
// one comparing its quick and its full way of reading.
Bytes bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Base64Test, EncodesAndDecodesEveryLength) {
    // RFC 4648's vectors: empty, and every remainder of 3.
    const std::vector<std::pair<std::string, std::string>> vectors = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        SCOPED_TRACE(plain);
        EXPECT_EQ(base64_encode(bytes_of(plain)), encoded);
        EXPECT_EQ(base64_decode(encoded), bytes_of(plain));
    }
    Bytes all(256);
    // Counts down from 255, so the text starts with //79 and uses the end of the alphabet early;
    // 256 is 3 * 85 + 1, so it closes with two = signs.
    for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(255 - i);
    EXPECT_EQ(base64_decode(base64_encode(all)), all);
}

TEST(Base64Test, RefusesAnythingButCanonicalPaddedText) {
    // Zh== and Zm9= have a proper length and alphabet but leave non-zero bits behind the last
    // byte: a lax decoder would read them as f and fo, whose one accepted spelling is Zg== and
    // Zm8=. The others break the length, misplace the = sign or use characters outside the
    // standard alphabet, as Zm-_ does with the URL-safe one.
    for (const std::string text : {"Zg", "Zg=", "Zm9", "Zh==", "Zm9=", "Z===", "====", "Zm9v!A==",
                                   "Zm=v", "Zg==Zg==", "Zm9v\n", " Zm9v", "Zm-_"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(base64_decode(text));
    }
}

class BridgeWireTest : public HostTest {
protected:
    // A channel message that carries `bytes` as the page scripts send them.
    // The relay's text has no key: the isolated world sends it beside it.
    std::string bytes_message(const std::string& cmd, const Bytes& bytes, bool with_key = true) const {
        // Joined by hand with payload last, after the bytes flag that says how to read it. Nothing
        // is escaped here: base64 text has nothing to escape, and a cmd passed in must not need it
        // either.
        return R"({"cmd":")" + cmd + R"(","callback":7,"error":8)" +
               (with_key ? ",\"key\":\"" + key + "\"" : std::string()) +
               R"(,"bytes":true,"payload":")" + base64_encode(bytes) + "\"}";
    }

    // The one answer of a call over the channel, the relay or HTTP, as the
    // value the page gets: {ok, value} with bytes as a base64 string.
    struct Outcome {
        bool ok = false;
        nlohmann::json value;
    };

    Outcome over(const std::string& transport, const std::string& cmd, const Bytes& bytes) {
        if (transport == "http") {
            auto response = http(HttpCall{.identifier = cmd, .body = std::string(bytes.begin(), bytes.end()),
                                          .origin = game_origin(), .content_type = "application/octet-stream"});
            if (header(response, "Content-Type") == "application/octet-stream") {
                return {response.status == 200, base64_encode(response.body)};
            }
            // Parses with exceptions off: a refusal in plain text comes back discarded and is kept
            // as text, while an image id becomes a JSON number.
            auto value = nlohmann::json::parse(body_text(response), nullptr, false);
            return {response.status == 200, value.is_discarded() ? nlohmann::json(body_text(response)) : value};
        }
        if (transport == "channel") return from_script(channel(bytes_message(cmd, bytes), game_page(), true));
        return from_relay(relay(bytes_message(cmd, bytes, false), game_origin(), std::nullopt, true));
    }

    static Outcome from_script(const std::vector<std::string>& replies) {
        EXPECT_EQ(replies.size(), 1u);
        if (replies.size() != 1) return {};
        const std::string bytes_prefix = "window.__veloriaShellCore.runBytesCallback(7, \"";
        if (replies[0].starts_with(bytes_prefix)) {
            // Takes off the prefix and the two closing characters, a quote and a parenthesis, so
            // runBytesCallback(7, "AAEC") leaves AAEC.
            return {true, replies[0].substr(bytes_prefix.size(), replies[0].size() - bytes_prefix.size() - 2)};
        }
        auto call = parse_run_callback(replies[0]);
        EXPECT_TRUE(call) << replies[0].substr(0, 200);
        if (!call) return {};
        // A reply to id 8 goes to the failure callback, so ok is false and value holds the error
        // text.
        return {call->id == 7, call->value};
    }

    static Outcome from_relay(const std::vector<RelayAnswer>& answers) {
        EXPECT_EQ(answers.size(), 1u);
        if (answers.size() != 1 || answers[0].kind != RelayAnswer::Kind::Answer) return {};
        auto answer = nlohmann::json::parse(answers[0].text);
        if (answer.contains("bytes")) return {answer["id"] == 7, answer["bytes"]};
        return {answer["id"] == 7, answer["value"]};
    }

    std::uint64_t add_image(std::uint32_t width, std::uint32_t height) {
        auto pixels = Bytes(std::size_t{width} * height * 4, 0x5A);
        auto id = core->resources().add(DocumentOwner{"main", game_origin()}, std::make_shared<ImageResource>(RgbaImage{width, height, std::move(pixels)}));
        EXPECT_TRUE(id);
        return id ? *id : 0;
    }

    Outcome rgba_over(const std::string& transport, std::uint64_t rid) {
        const nlohmann::json args = {{"rid", rid}};
        if (transport == "http") {
            auto response = http_json("plugin:image|rgba", args, game_origin());
            if (response.status == 200) return {true, base64_encode(response.body)};
            return {false, body_text(response)};
        }
        if (transport == "channel") return from_script(channel(channel_message("plugin:image|rgba", args), game_page()));
        // The order here is not the order sent: nlohmann::json dumps sorted keys, so payload comes
        // last and the head can be read before it.
        nlohmann::json text = {{"error", 8}, {"callback", 7}, {"cmd", "plugin:image|rgba"}, {"payload", args}};
        return from_relay(relay(text.dump(), game_origin()));
    }

    static Bytes image_new_bytes(std::uint32_t width, std::uint32_t height) {
        Bytes bytes(8 + std::size_t{width} * height * 4, 0x11);
        // Width, then height, as four little-endian bytes apiece ahead of the pixels: 2048 is
        // 0x0800 and becomes 00 08 00 00.
        for (int i = 0; i < 4; ++i) {
            bytes[i] = static_cast<std::uint8_t>(width >> (8 * i));
            bytes[4 + i] = static_cast<std::uint8_t>(height >> (8 * i));
        }
        return bytes;
    }
};

// The names that over and rgba_over understand; a name other than http and channel is taken as the
// relay.
const std::vector<std::string> kTransports = {"http", "channel", "relay"};

TEST_F(BridgeWireTest, BytesRoundTripOnEveryTransport) {
    for (const auto& transport : kTransports) {
        SCOPED_TRACE(transport);
        // Odd sizes: 3 x 1 and 1 x 1 images; their pixels come back as sent.
        for (const auto [width, height] : {std::pair{3u, 1u}, std::pair{1u, 1u}, std::pair{5u, 7u}}) {
            // With the 8-byte size in front the sent lengths are 20, 12 and 148, and the pixels
            // alone 12, 4 and 140. Divided by 3, both sets leave the remainders 0, 1 and 2, so
            // every base64 padding is met on the way in and on the way out.
            Bytes framed = image_new_bytes(width, height);
            // 31 is odd, so i * 31 repeats a byte only after 256 steps; no two of the at most 140
            // pixel bytes are equal, and a lost or swapped one shows.
            for (std::size_t i = 8; i < framed.size(); ++i) framed[i] = static_cast<std::uint8_t>(i * 31);
            auto made = over(transport, "plugin:image|new", framed);
            ASSERT_TRUE(made.ok) << made.value;
            auto pixels = rgba_over(transport, made.value.get<std::uint64_t>());
            ASSERT_TRUE(pixels.ok) << pixels.value;
            EXPECT_EQ(pixels.value, base64_encode(Bytes(framed.begin() + 8, framed.end())));
        }
        // Empty bytes arrive as empty bytes.
        auto empty = over(transport, "plugin:image|new", {});
        EXPECT_FALSE(empty.ok);
        // This is the command's own complaint, so zero bytes were decoded and handed on, not
        // refused as a missing payload.
        EXPECT_EQ(empty.value, "image bytes must start with the width and height (8 bytes)");
    }
}

TEST_F(BridgeWireTest, BytesOfTheWrongTypeFailTheCall) {
    struct Case {
        std::string name;
        std::string payload;  // JSON text after "payload":
        std::string text;
    };
    const std::vector<Case> cases = {
        {"numbers", "[1,2,3]", "the bytes of the call must be a base64 string"},
        {"object", "{\"rgba\":\"AAAA\"}", "the bytes of the call must be a base64 string"},
        {"not_base64", "\"AA!A\"", "the bytes of the call are not valid base64"},
        {"unpadded", "\"AAA\"", "the bytes of the call are not valid base64"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string head = R"({"cmd":"plugin:image|new","callback":7,"error":8,"bytes":true)";
        auto channel_outcome = from_script(
            channel(head + ",\"key\":\"" + key + "\",\"payload\":" + c.payload + "}", game_page()));
        EXPECT_EQ(channel_outcome.value, c.text);
        auto relay_outcome = from_relay(relay(head + ",\"payload\":" + c.payload + "}", game_origin()));
        EXPECT_EQ(relay_outcome.value, c.text);
    }
}

TEST_F(BridgeWireTest, ArgumentsAtTheLimitPassAndOneOverIsRefused) {
    for (const auto& transport : kTransports) {
        SCOPED_TRACE(transport);
        // At the limit the call reaches its command, which reads the bytes.
        auto at = over(transport, "plugin:image|from_bytes", Bytes(kMaxCallPayload, 0));
        EXPECT_EQ(at.value, "not an image this host reads: expected PNG, ICO, JPEG, BMP or GIF");
        // On the JSON roads both payloads take 44739244 base64 characters: 33554432 bytes need
        // 11184811 groups of four with one = at the end, and one byte more fills the last group.
        // The length of the text alone cannot separate them; the limit has to count the padding or
        // the decoded bytes.
        auto over_limit = over(transport, "plugin:image|from_bytes", Bytes(kMaxCallPayload + 1, 0));
        EXPECT_FALSE(over_limit.ok);
        EXPECT_EQ(over_limit.value, kCallTooLarge);
    }
}

TEST_F(BridgeWireTest, A2048SquareImageNewWorksOnEveryTransport) {
    for (const auto& transport : kTransports) {
        SCOPED_TRACE(transport);
        // 8 + 2048 * 2048 * 4 = 16777224 bytes, about half the limit, though the base64 text is
        // 22369632 characters long.
        auto made = over(transport, "plugin:image|new", image_new_bytes(2048, 2048));
        ASSERT_TRUE(made.ok) << made.value;
        EXPECT_TRUE(core->resources().get<ImageResource>(made.value.get<std::uint64_t>(), DocumentOwner{"main", game_origin()}));
    }
}

TEST_F(BridgeWireTest, OversizedTextWithAReadableHeadIsAnsweredNotDropped) {
    // Longer than any call the page scripts send: a JSON payload over the
    // limit, and a text over the channel's limit.
    for (const std::size_t length : {kMaxHeadText + kMaxCallPayload + 1, kMaxChannelText + 1}) {
        SCOPED_TRACE(length);
        const std::string head = R"({"cmd":"plugin:app|name","callback":7,"error":8)";
        std::string text = head + ",\"key\":\"" + key + "\",\"payload\":\"";
        // Padding to length - 2 leaves room for the closing quote and brace, so the text is valid
        // JSON of exactly length characters and its size is the one reason to refuse it.
        text.resize(length - 2, 'a');
        text += "\"}";
        EXPECT_EQ(from_script(channel(text, game_page())).value, kCallTooLarge);
        std::string relayed = head + ",\"payload\":\"";
        relayed.resize(length - 2, 'a');
        relayed += "\"}";
        EXPECT_EQ(from_relay(relay(relayed, game_origin())).value, kCallTooLarge);
    }
    // Without the key it is dropped like any call without it.
    std::string unkeyed = R"({"cmd":"plugin:app|name","callback":7,"error":8,"payload":")";
    unkeyed.resize(kMaxChannelText + 1, 'a');
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(channel(unkeyed, game_page()).empty());
    ::testing::internal::GetCapturedStderr();
}

TEST_F(BridgeWireTest, AnswersUpToTheCapArriveAndLargerAreRefusedBeforeTheyAreBuilt) {
    const std::uint64_t fits = add_image(4096, 4096);  // exactly the cap
    // One row of pixels more, 4096 * 4 = 16384 bytes above 67108864.
    const std::uint64_t over_cap = add_image(4096, 4097);
    // Reading leaves an image in place, so the same two ids serve the three transports.
    for (const auto& transport : kTransports) {
        SCOPED_TRACE(transport);
        auto answer = rgba_over(transport, fits);
        ASSERT_TRUE(answer.ok) << answer.value.dump().substr(0, 200);
        // rgba_over turns HTTP's raw bytes into base64 as well, so one length fits the three;
        // get_ref avoids a copy of some 89 million characters.
        EXPECT_EQ(answer.value.get_ref<const std::string&>().size(), base64_length(kMaxAnswer));
        auto refused = rgba_over(transport, over_cap);
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.value, kAnswerTooLarge);
    }
}

TEST_F(BridgeWireTest, HeadReaderTakesOnlyKnownBoundedFieldsBeforeThePayload) {
    struct Case {
        std::string name;
        std::string text;
        bool call;  // read as a call at all
    };
    const std::string k = "\"key\":\"" + key + "\"";
    const std::string ids = R"("callback":7,"error":8)";
    // Each refused row breaks one rule. The head past its bound is filled with spaces, which JSON
    // allows between tokens, so its length alone refuses it; repeated_field shows that a second
    // cmd is not allowed to replace the first.
    const std::vector<Case> cases = {
        {"known_fields", "{" + k + ",\"cmd\":\"plugin:app|name\"," + ids + ",\"payload\":{}}", true},
        {"no_payload", "{" + k + ",\"cmd\":\"plugin:app|name\"," + ids + "}", true},
        {"bytes_flag", "{" + k + ",\"cmd\":\"plugin:app|name\"," + ids + ",\"bytes\":false,\"payload\":{}}", true},
        {"unknown_field", "{" + k + ",\"cmd\":\"plugin:app|name\"," + ids + ",\"extra\":1,\"payload\":{}}", false},
        {"repeated_field", "{" + k + ",\"cmd\":\"plugin:app|name\",\"cmd\":\"x\"," + ids + ",\"payload\":{}}", false},
        {"overlong_cmd", "{" + k + ",\"cmd\":\"" + std::string(1025, 'c') + "\"," + ids + ",\"payload\":{}}", false},
        {"overlong_key", "{\"key\":\"" + std::string(65, 'k') + "\",\"cmd\":\"x\"," + ids + ",\"payload\":{}}", false},
        {"bytes_not_boolean", "{" + k + ",\"cmd\":\"x\"," + ids + ",\"bytes\":1,\"payload\":{}}", false},
        {"head_past_its_bound", "{" + k + ",\"cmd\":\"x\"," + ids + std::string(kMaxHeadText, ' ') + ",\"payload\":{}}", false},
        {"nested_head_field", "{" + k + ",\"cmd\":{\"a\":1}," + ids + ",\"payload\":{}}", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto head = read_channel_head(c.text, key);
        EXPECT_EQ(head.has_value(), c.call);
        if (head) {
            EXPECT_TRUE(head->key_matches);
            EXPECT_EQ(head->error, 8u);
        }
    }
    // A head after the payload is never read: nothing names the error
    // callback, so there is nothing to answer.
    auto late = read_channel_head("{\"payload\":{}," + k + ",\"cmd\":\"x\"," + ids + "}", key);
    // There is a value here, unlike for the refused rows above: reading stops at payload with an
    // empty head, so the key and ids behind it count as absent.
    ASSERT_TRUE(late);
    EXPECT_FALSE(late->key_matches);
    EXPECT_FALSE(late->error);
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(channel("{\"payload\":{}," + k + ",\"cmd\":\"x\"," + ids + "}", game_page()).empty());
    ::testing::internal::GetCapturedStderr();
    // An unknown field drops a channel message and fails a relayed call.
    EXPECT_TRUE(channel("{" + k + ",\"cmd\":\"plugin:app|name\"," + ids + ",\"x\":1,\"payload\":{}}",
                        game_page()).empty());
    auto relayed = relay("{\"cmd\":\"plugin:app|name\"," + ids + ",\"x\":1,\"payload\":{}}", game_origin());
    ASSERT_EQ(relayed.size(), 1u);
    EXPECT_EQ(relayed[0].kind, RelayAnswer::Kind::Unreadable);
}

// The page scripts' own form is read without the JSON parser. Each text
// here is also read with a space after its brace, which only the full reader
// takes: both must give the same head, the same arguments or the same error.
TEST_F(BridgeWireTest, PageScriptFormReadsAsTheFullReaderReadsIt) {
    // Folds head and payload into one line, so two readings are compared whole: the error id, the
    // command and callback or the head's error text, bytes or json, then the arguments or their
    // error.
    auto describe = [&](std::string_view text) {
        std::string out;
        auto head = read_channel_head(text, key);
        if (!head) return std::string("no call");
        out += head->error ? std::to_string(*head->error) : std::string("-");
        if (const auto* call = std::get_if<CallHead>(&head->call)) {
            out += " " + call->identifier + " " + std::to_string(call->callback);
        } else {
            out += " " + std::get<std::string>(head->call);
        }
        out += head->bytes ? " bytes" : " json";
        out += head->oversized ? " oversized" : "";
        // payload_at tells the decoder where the quick reader found the payload; 0 means that the
        // full reader took the text and no place is known.
        auto args = decode_channel_payload(text, head->bytes, head->payload_at);
        if (!args) return out + " error: " + args.error().message;
        if (const auto* bytes = std::get_if<Bytes>(&*args)) return out + " " + base64_encode(*bytes);
        return out + " " + std::get<nlohmann::json>(*args).dump();
    };
    const std::string deep = std::string(129, '[') + std::string(129, ']');
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", R"({"error":8,"callback":7,"cmd":"plugin:app|version","payload":{}})"},
        {"arguments", R"({"error":0,"callback":9007199254740991,"cmd":"plugin:x|y","payload":{"a":[1,"\u00e9é"]}})"},
        {"bytes", R"({"error":8,"callback":7,"cmd":"plugin:image|new","bytes":true,"payload":"AAEC"})"},
        {"empty_bytes", R"({"error":8,"callback":7,"cmd":"plugin:image|new","bytes":true,"payload":""})"},
        {"bad_base64", R"({"error":8,"callback":7,"cmd":"plugin:image|new","bytes":true,"payload":"A==="})"},
        {"escaped_base64", R"({"error":8,"callback":7,"cmd":"plugin:image|new","bytes":true,"payload":"AA\/A"})"},
        {"field_after_payload", R"({"error":8,"callback":7,"cmd":"plugin:x|y","payload":{},"z":1})"},
        {"unclosed", R"({"error":8,"callback":7,"cmd":"plugin:x|y","payload":{"a":1})"},
        {"bad_payload", R"({"error":8,"callback":7,"cmd":"plugin:x|y","payload":{"a":}})"},
        {"too_deep", R"({"error":8,"callback":7,"cmd":"plugin:x|y","payload":)" + deep + "}"},
        {"leading_zero", R"({"error":08,"callback":7,"cmd":"plugin:x|y","payload":{}})"},
        {"id_past_safe", R"({"error":9007199254740992,"callback":7,"cmd":"plugin:x|y","payload":{}})"},
        {"seventeen_digits", R"({"error":12345678901234567,"callback":7,"cmd":"plugin:x|y","payload":{}})"},
        {"escaped_cmd", R"({"error":8,"callback":7,"cmd":"plugin:app|v\u0065rsion","payload":{}})"},
        {"empty_cmd", R"({"error":8,"callback":7,"cmd":"","payload":{}})"},
        {"overlong_cmd", R"({"error":8,"callback":7,"cmd":")" + std::string(1025, 'c') + R"(","payload":{}})"},
        {"longest_cmd", R"({"error":8,"callback":7,"cmd":")" + std::string(1024, 'c') + R"(","payload":{}})"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        // Puts a space after the opening brace, which changes nothing in JSON but rules out the
        // quick reader.
        const std::string spaced = "{ " + text.substr(1);
        EXPECT_EQ(describe(text), describe(spaced));
    }
    // The quick road is taken for the page scripts' form, and not otherwise.
    EXPECT_NE(read_channel_head(cases[0].second, key)->payload_at, 0u);
    // Without this pair of checks the comparisons above would still pass if both spellings went
    // through the full reader.
    EXPECT_EQ(read_channel_head("{ " + cases[0].second.substr(1), key)->payload_at, 0u);
    // What it gives, spelled out for the common calls.
    EXPECT_EQ(describe(cases[0].second), "8 plugin:app|version 7 json {}");
    EXPECT_EQ(describe(cases[2].second), "8 plugin:image|new 7 bytes AAEC");
}

}  // namespace
}  // namespace veloria::host::testing
