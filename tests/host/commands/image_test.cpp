#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "expected_images.hpp"
#include "host/gtk/pixbuf_decoder.hpp"
#include "host/page_state/image_decodes.hpp"
#include "host/page_state/image_resource.hpp"
#include "host/rules/image_format.hpp"
#include "host_fixture.hpp"

namespace veloria::host::testing {
namespace {

// Joins with one slash and normalizes nothing, so the result is the exact string that the
// from_path tests first drop and then ask for.
std::string fixture_path(std::string_view name) {
    return std::string(VELORIA_IMAGE_FIXTURES) + "/" + std::string(name);
}

std::string read_fixture(std::string_view name) {
    // Binary mode keeps every byte as stored; a text mode that translates line ends would damage
    // image data.
    std::ifstream in(fixture_path(name), std::ios::binary);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one. A missing file is recorded as a failure and the caller goes on
    // with an empty string.
    EXPECT_TRUE(in) << "missing fixture " << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> bytes_of(const std::string& text) {
    // Each char converts to std::uint8_t modulo 256, so a byte of 0x89 stays 0x89 even where char
    // is signed.
    return {text.begin(), text.end()};
}

// The format comes from the bytes, not from the file name. The default limit of 1 << 20 bytes is 1
// MiB, far above the 60 bytes of the 5 x 3 pattern.
Result<RgbaImage> decode_fixture(std::string_view name, std::uint64_t max = 1 << 20) {
    const auto bytes = bytes_of(read_fixture(name));
    const auto format = sniff_image_format(bytes);
    // An unknown format takes the same error road as a failed decode, so callers need to check
    // only one result; the message tells the two apart.
    if (!format) return make_error("not sniffed");
    return gtk::decode_with_pixbuf(*format, bytes, max);
}

// The ASSERT lines leave only this helper when they fail, not the test that called it.
void expect_pixels(const RgbaImage& image, const veloria::testing::ExpectedImage& expected) {
    ASSERT_EQ(image.width, expected.width);
    ASSERT_EQ(image.height, expected.height);
    // Must hold before the loops, which index the buffer without checks. Widening the first factor
    // makes the whole product std::size_t, so it is not computed in 32 bits.
    ASSERT_EQ(image.pixels.size(), std::size_t{expected.width} * expected.height * 4);
    for (std::uint32_t y = 0; y < expected.height; ++y) {
        for (std::uint32_t x = 0; x < expected.width; ++x) {
            const auto want = expected.pixel(x, y);
            for (int c = 0; c < 4; ++c) {
                // Rows are packed without padding, four bytes to a pixel. In a 5 pixel wide image,
                // channel 3 of pixel (2, 1) is at (1 * 5 + 2) * 4 + 3 = 31.
                const int got = image.pixels[(std::size_t{y} * expected.width + x) * 4 + c];
                // The tolerance belongs to each expected image, so a lossy format can be given
                // some slack without loosening the others.
                EXPECT_NEAR(got, want[c], expected.tolerance)
                    << "pixel " << x << "," << y << " channel " << c;
            }
        }
    }
}

TEST(PixbufDecoder, EachFormatGivesTheExpectedRgba) {
    for (const auto& expected : veloria::testing::kExpectedImages) {
        // Every image runs through the same lines, so the trace is what names the file in a
        // failure.
        SCOPED_TRACE(expected.file);
        auto image = decode_fixture(expected.file);
        ASSERT_TRUE(image) << image.error().message;
        expect_pixels(*image, expected);
    }
}

TEST(PixbufDecoder, RefusesBombsAndBrokenData) {
    // 65535 x 65535 would be 16 GiB: refused from the header, before the
    // loader allocates (its own failure would read "insufficient memory").
    auto bomb = decode_fixture("bomb.png", std::uint64_t{512} << 20);
    // The budget given is 512 MiB and the pixels would exceed that too, yet the message names the
    // side limit: the sides are checked before the bytes.
    ASSERT_FALSE(bomb);
    EXPECT_EQ(bomb.error().message, "image of 65535 x 65535 pixels is too large: at most 16384 pixels a side");

    // Built in memory and handed over with its format, so this case needs neither a fixture file
    // nor sniffing.
    auto bmp_bomb = gtk::decode_with_pixbuf(ImageFormat::Bmp, veloria::testing::bmp_bomb(), 1 << 20);
    ASSERT_FALSE(bmp_bomb);
    EXPECT_EQ(bmp_bomb.error().message, "image of 65535 x 65535 pixels is too large: at most 16384 pixels a side");

    // The pattern is 5 x 3, so it needs 5 * 3 * 4 = 60 bytes; a limit of 59 is the largest that
    // must still refuse it.
    auto over_budget = decode_fixture("pattern.png", 59);
    ASSERT_FALSE(over_budget);
    EXPECT_EQ(over_budget.error().message,
              "image of 5 x 3 pixels is too large: its 60 bytes of pixels exceed the 59 bytes this page may still use");

    EXPECT_FALSE(decode_fixture("truncated.png"));
    auto jpeg = bytes_of(read_fixture("pattern.jpg"));
    // The first half keeps the JPEG's start, so the decoder gets going and must notice that the
    // data ends too soon.
    jpeg.resize(jpeg.size() / 2);
    auto cut_jpeg = gtk::decode_with_pixbuf(ImageFormat::Jpeg, jpeg, 1 << 20);
    EXPECT_FALSE(cut_jpeg) << "a cut-off image is an error, not a grey one";
    auto garbage = bytes_of(read_fixture("pattern.png"));
    // The first 16 bytes of a PNG are its signature and the length and type of its first chunk.
    // They stay whole, so the data still looks like a PNG while everything from the dimensions on
    // is scrambled.
    for (std::size_t i = 16; i < garbage.size(); ++i) garbage[i] ^= 0x5A;
    EXPECT_FALSE(gtk::decode_with_pixbuf(ImageFormat::Png, garbage, 1 << 20));
    EXPECT_FALSE(sniff_image_format(bytes_of("<svg xmlns='http://www.w3.org/2000/svg'/>")));
}

// A resource that claims a weight without allocating it, so a test can fill the page's budget to
// the byte. Its kind also differs from "image", which the wrong-kind check relies on.
struct Weight final : Resource {
    static constexpr std::string_view kKind = "weight";
    explicit Weight(std::size_t bytes) : bytes(bytes) {}
    std::string_view kind() const override { return kKind; }
    std::size_t weight() const override { return bytes; }
    std::size_t bytes;
};

// Sends image commands as the game page of window "main". Resources that the tests add by hand use
// the same owner, or the commands could not find them.
class ImageCommandsTest : public HostTest {
protected:
    SchemeResponse json_call(const std::string& command, const nlohmann::json& args) {
        return http_json("plugin:image|" + command, args, game_origin());
    }
    // Sends the body as raw bytes instead of JSON, the form in which "new" expects a width and
    // height in front of the pixels.
    SchemeResponse bytes_call(const std::string& command, const std::string& bytes) {
        return http({.identifier = "plugin:image|" + command, .body = bytes, .origin = game_origin(),
                      .content_type = "application/octet-stream"});
    }
    std::uint64_t rid_of(const SchemeResponse& response) {
        EXPECT_EQ(response.status, 200) << body_text(response);
        // The last argument turns exceptions off: text that is not JSON gives a discarded value,
        // which fails the number check below and becomes 0. Callers take 0 to mean that no id came
        // back.
        const auto json = nlohmann::json::parse(body_text(response), nullptr, false);
        return json.is_number_unsigned() ? json.get<std::uint64_t>() : 0;
    }
    void drop(const std::vector<std::string>& paths) {
        // Reported for window "main" only; the paths given here are what from_path will then
        // accept for that window.
        app->host_sink().drag_event("main", DragEvent{DragKind::Drop, paths, 10, 20});
    }
};

TEST_F(ImageCommandsTest, NewInBothFormsThenPixelsAndSize) {
    // Eight bytes fill a 2 x 1 image as well as a 1 x 2 one. The two calls use different shapes,
    // so mixing up width and height would show in the sizes below.
    const std::vector<std::uint8_t> rgba = {1, 2, 3, 4, 5, 6, 7, 8};
    const auto from_json = rid_of(json_call("new", {{"rgba", rgba}, {"width", 2}, {"height", 1}}));
    // The frame starts with width and height as 32-bit little-endian numbers, here 1 and 2. The
    // explicit length of 8 is needed because the literal holds zero bytes and would otherwise end
    // after the first character.
    std::string framed = std::string("\x01\0\0\0\x02\0\0\0", 8) + std::string(rgba.begin(), rgba.end());
    const auto from_bytes = rid_of(bytes_call("new", framed));
    ASSERT_NE(from_json, 0u);
    ASSERT_NE(from_bytes, 0u);

    auto pixels = json_call("rgba", {{"rid", from_bytes}});
    EXPECT_EQ(header(pixels, "Content-Type"), "application/octet-stream");
    // Only the pixels come back, without the eight bytes of dimensions that were sent in front of
    // them.
    EXPECT_EQ(body_text(pixels), std::string(rgba.begin(), rgba.end()));
    // Compared as exact text, so the order of the keys counts: height stands before width.
    EXPECT_EQ(body_text(json_call("size", {{"rid", from_json}})), R"({"height":1,"width":2})");
    EXPECT_EQ(body_text(json_call("size", {{"rid", from_bytes}})), R"({"height":2,"width":1})");
}

TEST_F(ImageCommandsTest, NewRefusesBadShapes) {
    struct Case {
        nlohmann::json args;
        std::string text;
    };
    // The empty array matches 0 x 1 x 4 = 0 bytes, so only the empty shape is at fault there. A
    // width of 16385 also disagrees with its four bytes, but the message shows that the side limit
    // is checked first.
    const std::vector<Case> cases = {
        {{{"rgba", {1, 2, 3}}, {"width", 1}, {"height", 1}},
         "rgba holds 3 bytes, but a 1 x 1 image needs width x height x 4 = 4"},
        {{{"rgba", nlohmann::json::array()}, {"width", 0}, {"height", 1}}, "image of 0 x 1 pixels is empty"},
        {{{"rgba", {1, 2, 3, 4}}, {"width", 16385}, {"height", 1}},
         "argument `width` must be a whole number of pixels up to 16384"},
        {{{"rgba", {1, 2, 3, 256}}, {"width", 1}, {"height", 1}},
         "argument `rgba` must be bytes (numbers 0 to 255)"},
        {{{"width", 1}, {"height", 1}}, "missing argument `rgba`"},
    };
    for (const auto& c : cases) {
        auto response = json_call("new", c.args);
        EXPECT_EQ(response.status, 400);
        EXPECT_EQ(body_text(response), c.text);
    }
    // Three bytes cannot hold the eight of the dimensions, so this must fail before either number
    // is read.
    auto short_frame = bytes_call("new", std::string("\x01\0\0", 3));
    EXPECT_EQ(body_text(short_frame), "image bytes must start with the width and height (8 bytes)");
    // 16384 x 16384 x 4 is 1 GiB: refused from the numbers, before any copy.
    auto huge = bytes_call("new", std::string("\0\x40\0\0\0\x40\0\0", 8));
    // Bytes 00 40 00 00 read as 0x4000 = 16384, just within the side limit. No pixels follow, yet
    // the answer is about the budget, so that check also comes before the one on the length of the
    // data.
    EXPECT_EQ(body_text(huge),
              "image of 16384 x 16384 pixels is too large: its 1073741824 bytes of pixels exceed the "
              "536870912 bytes this page may still use");
}

TEST_F(ImageCommandsTest, FromBytesDecodesWithThePlatformDecoder) {
    // The icon holds more than one size; the answer must be a single image, the 8 x 8 one.
    const auto rid = rid_of(bytes_call("from_bytes", read_fixture("two_sizes.ico")));
    EXPECT_EQ(body_text(json_call("size", {{"rid", rid}})), R"({"height":8,"width":8})");
    auto pixels = json_call("rgba", {{"rid", rid}});
    RgbaImage image{8, 8, bytes_of(body_text(pixels))};
    // Picked by position, so the icon must stay the third entry of the table. The size check
    // inside the helper also proves that exactly 8 * 8 * 4 = 256 bytes came back.
    expect_pixels(image, veloria::testing::kExpectedImages[2]);

    // The JSON channel carries bytes as an array of numbers.
    const auto png = bytes_of(read_fixture("pattern.png"));
    // Here the array is the whole argument, not a member of an object as in the other JSON calls.
    EXPECT_NE(rid_of(http_json("plugin:image|from_bytes", nlohmann::json(png), game_origin())), 0u);

    struct Case {
        std::string bytes;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"GIF87a", "cannot read the GIF image: "},
        {read_fixture("truncated.png"), "cannot read the PNG image: "},
        {read_fixture("bomb.png"),
         "cannot read the PNG image: image of 65535 x 65535 pixels is too large: at most 16384 pixels a side"},
        {"%PDF-1.7", "not an image this host reads: expected PNG, ICO, JPEG, BMP or GIF"},
    };
    for (const auto& c : cases) {
        auto response = bytes_call("from_bytes", c.bytes);
        EXPECT_EQ(response.status, 400);
        // Only the start is compared, because for damaged data the decoder's own wording follows
        // the prefix.
        EXPECT_TRUE(body_text(response).starts_with(c.text)) << body_text(response);
    }
}

TEST_F(ImageCommandsTest, FromPathReadsOnlyDroppedFiles) {
    const std::string dropped = fixture_path("pattern.png");
    const std::string other = fixture_path("pattern.bmp");
    // The file exists and is a good image, so the refusal can come only from its not having been
    // dropped yet.
    auto before = json_call("from_path", {{"path", dropped}});
    EXPECT_EQ(before.status, 400);
    EXPECT_EQ(body_text(before), "`" + dropped + "` was not dropped on this window: "
                                 "pages may read only image files the player dropped on it");

    drop({dropped});
    const auto rid = rid_of(json_call("from_path", {{"path", dropped}}));
    EXPECT_EQ(body_text(json_call("size", {{"rid", rid}})), R"({"height":3,"width":5})");
    // The second path leads to the dropped file itself, but through "/./". It is refused all the
    // same: the dropped path has to match as written, not merely name the same file.
    for (const std::string& refused :
         {other, std::string(VELORIA_IMAGE_FIXTURES) + "/./pattern.png", std::string("/etc/passwd")}) {
        auto response = json_call("from_path", {{"path", refused}});
        EXPECT_EQ(response.status, 400) << refused;
        EXPECT_TRUE(body_text(response).ends_with("was not dropped on this window: "
                                                  "pages may read only image files the player dropped on it"));
    }
    // Drops on another window admit nothing here.
    open_window("other", game_page());
    app->host_sink().drag_event("other", DragEvent{DragKind::Drop, {other}, 0, 0});
    EXPECT_EQ(json_call("from_path", {{"path", other}}).status, 400);

    // A dropped file that is not an image, or is gone, fails clearly.
    drop({std::string(VELORIA_IMAGE_FIXTURES) + "/make_images.py", "/nonexistent/shot.png"});
    // Both paths were dropped, so they get past that check and fail later: the script when its
    // bytes are sniffed, the absent file when it is opened.
    EXPECT_EQ(body_text(json_call("from_path", {{"path", std::string(VELORIA_IMAGE_FIXTURES) + "/make_images.py"}})),
              "not an image this host reads: expected PNG, ICO, JPEG, BMP or GIF");
    EXPECT_TRUE(body_text(json_call("from_path", {{"path", "/nonexistent/shot.png"}}))
                    .starts_with("cannot read `/nonexistent/shot.png`"));
}

TEST_F(ImageCommandsTest, KindsBudgetAndPageEnd) {
    // Leaves 59 bytes of the 512 MiB, one fewer than the 60 that pattern.png needs.
    auto weight = core->resources().add(DocumentOwner{"main", game_origin()}, std::make_shared<Weight>((std::size_t{512} << 20) - 59));
    ASSERT_TRUE(weight);
    auto size_of_weight = json_call("size", {{"rid", *weight}});
    EXPECT_EQ(body_text(size_of_weight), "resource " + std::to_string(*weight) + " is weight, not image");
    auto over = bytes_call("from_bytes", read_fixture("pattern.png"));
    EXPECT_EQ(body_text(over), "cannot read the PNG image: image of 5 x 3 pixels is too large: its 60 bytes "
                               "of pixels exceed the 59 bytes this page may still use");
    // Gives the budget back so that the next decode can start, and leaves the store empty for the
    // count at the end.
    ASSERT_TRUE(core->resources().close(*weight, DocumentOwner{"main", game_origin()}));

    // The page navigates away while its image is decoded on the pool.
    std::optional<SchemeResponse> answer;
    // Sent straight to the sink so that the test can act between request and answer. In the URL,
    // %3A is the colon and %7C the bar of "plugin:image|from_bytes".
    SchemeRequest request{"POST", "velbridge://localhost/plugin%3Aimage%7Cfrom_bytes",
                          {{"Content-Type", "application/octet-stream"}, {"Origin", game_origin()},
                           {"Veloria-Key", key}, {"Veloria-Callback", "1"}, {"Veloria-Error", "2"}},
                          bytes_of(read_fixture("pattern.png"))};
    app->host_sink().scheme_request("main", "velbridge", std::move(request),
                                    [&answer](SchemeResponse r) { answer = std::move(r); });
    // Comes before any posted work is run, so the result of the decode is handled when its page
    // has already been replaced.
    app->host_sink().document_committed("main");
    ASSERT_TRUE(backend.run_posted_until([&] { return answer.has_value(); }));
    EXPECT_EQ(body_text(*answer), "the page that asked for the image has gone");
    // The decoded pixels must not be stored for a page that can no longer close them.
    EXPECT_EQ(core->resources().size(), 0u);
}

// Keeps several decodes open at once. Nothing is answered by a worker until the test runs the
// posted work, so the state in between can be checked step by step.
class DecodeQueueTest : public ImageCommandsTest {
protected:
    // Asks for a decode of pattern.png (5 x 3) without waiting for it.
    std::optional<SchemeResponse>& ask() {
        // Each answer has its own heap allocation, so its address survives when the vector grows.
        // Both the callback and the reference returned here depend on that.
        answers.emplace_back(std::make_unique<std::optional<SchemeResponse>>());
        auto* slot = answers.back().get();
        SchemeRequest request{"POST", "velbridge://localhost/plugin%3Aimage%7Cfrom_bytes",
                              {{"Content-Type", "application/octet-stream"}, {"Origin", game_origin()},
                               {"Veloria-Key", key}, {"Veloria-Callback", "1"}, {"Veloria-Error", "2"}},
                              bytes_of(read_fixture("pattern.png"))};
        // A refusal may fill the slot before this call returns, which is how a test tells a
        // refused request from a queued one.
        app->host_sink().scheme_request("main", "velbridge", std::move(request),
                                        [slot](SchemeResponse r) { *slot = std::move(r); });
        return *slot;
    }
    // Also true when nothing was asked, so it means something only after ask().
    bool all_answered() const {
        for (const auto& answer : answers) {
            if (!answer->has_value()) return false;
        }
        return true;
    }
    // Must keep an answer until its callback has run, since the callback writes through a plain
    // pointer. Tests remove entries only once they are answered.
    std::vector<std::unique_ptr<std::optional<SchemeResponse>>> answers;
    static constexpr std::size_t kBudget = std::size_t{512} << 20;
    // With four decodes at a time this is 512 / 4 = 128 MiB each, so a full queue reserves the
    // whole budget and no more.
    static constexpr std::size_t kShare = kBudget / ImageDecodes::kMaxInFlight;
};

TEST_F(DecodeQueueTest, AFewAtATimeEachReservingItsShare) {
    // Reserved when queued: the room shrinks by one share per decode.
    for (std::size_t i = 1; i <= ImageDecodes::kMaxInFlight; ++i) {
        EXPECT_FALSE(ask().has_value());
        // After the first request 384 MiB are left, after the fourth none.
        EXPECT_EQ(core->resources().room("main"), kBudget - i * kShare);
    }
    // Past the limit: refused at once, nothing reserved.
    auto& busy = ask();
    ASSERT_TRUE(busy.has_value());
    EXPECT_EQ(body_text(*busy), "busy: this page already has 4 images being decoded; ask again once one has answered");
    EXPECT_EQ(core->resources().room("main"), 0u);
    // Drops the refused answer, because the loop below expects status 200 from all that remain.
    // The reference `busy` is dead from here on.
    answers.pop_back();

    // Released as each result is added: only the images' pixels stay.
    ASSERT_TRUE(backend.run_posted_until([&] { return all_answered(); }));
    for (const auto& answer : answers) EXPECT_EQ((*answer)->status, 200) << body_text(**answer);
    // Each 128 MiB reservation has shrunk to the 60 bytes of its 5 x 3 image.
    EXPECT_EQ(core->resources().room("main"), kBudget - 4 * 60);
    EXPECT_EQ(core->decodes().in_flight("main"), 0u);
    EXPECT_FALSE(ask().has_value()) << "room for more once answered";
    ASSERT_TRUE(backend.run_posted_until([&] { return all_answered(); }));
}

TEST_F(DecodeQueueTest, ASmallerRoomLimitsTheShareAndAFailureReleasesIt) {
    struct Case {
        const char* what;
        std::size_t room;
        std::size_t reserved;
        int status;
    };
    // With less room than a share, a decode reserves all there is. 60 bytes are just enough for
    // the pattern; with 59 the decode is queued as well but fails.
    const std::vector<Case> cases = {
        {"room below a share: all of it", 60, 60, 200},
        {"one byte short of the image", 59, 59, 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto ballast = core->resources().add(DocumentOwner{"main", game_origin()}, std::make_shared<Weight>(kBudget - c.room));
        ASSERT_TRUE(ballast);
        // Makes answers[0] belong to this case; the one before has been answered, so no callback
        // still points at the old entry.
        answers.clear();
        EXPECT_FALSE(ask().has_value());
        EXPECT_EQ(core->resources().room("main"), c.room - c.reserved);
        ASSERT_TRUE(backend.run_posted_until([&] { return all_answered(); }));
        EXPECT_EQ((*answers[0])->status, c.status) << body_text(**answers[0]);
        // On success the image takes over the 60 reserved bytes and the room stays 0. On failure
        // all 59 bytes come back.
        EXPECT_EQ(core->resources().room("main"), c.status == 200 ? 0 : c.room) << "reservation released";
        core->resources().remove_owner("main");
    }
    auto full = core->resources().add(DocumentOwner{"main", game_origin()}, std::make_shared<Weight>(kBudget));
    ASSERT_TRUE(full);
    auto& refused = ask();
    // No posted work has run since the request, so the answer was given during the call itself.
    ASSERT_TRUE(refused.has_value()) << "no room at all: refused before queueing";
    EXPECT_EQ(body_text(*refused), "resources too large: a page may hold at most 512 MiB of them");
    EXPECT_EQ(core->decodes().in_flight("main"), 0u);
}

TEST_F(DecodeQueueTest, APageThatGoesDropsItsDecodes) {
    ask();
    ask();
    EXPECT_EQ(core->decodes().in_flight("main"), 2u);
    // The commit alone must clear the queue: the counts below are read before any posted work has
    // run.
    app->host_sink().document_committed("main");
    EXPECT_EQ(core->decodes().in_flight("main"), 0u) << "their places are free at once";
    EXPECT_EQ(core->resources().room("main"), kBudget) << "and their reservations";
    EXPECT_FALSE(ask().has_value()) << "the new page decodes as usual";
    ASSERT_TRUE(backend.run_posted_until([&] { return all_answered(); }));
    // Answers keep the order of asking: the first two belong to the old page, the third to the new
    // one.
    EXPECT_EQ(body_text(**answers[0]), "the page that asked for the image has gone");
    EXPECT_EQ(body_text(**answers[1]), "the page that asked for the image has gone");
    EXPECT_EQ((*answers[2])->status, 200);
    // Only the new image's 60 bytes are held. If the late results had given back their shares
    // again, the room would not match.
    EXPECT_EQ(core->resources().room("main"), kBudget - 60) << "the old decodes released nothing twice";
}

}  // namespace
}  // namespace veloria::host::testing
