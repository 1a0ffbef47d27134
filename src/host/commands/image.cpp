// plugin:image|* — RGBA images pages hold by resource id. Decoding runs on
// the pool with the platform's decoder; the result joins the resource table
// back on the event loop, if the page that asked is still there.
#include <cstring>
#include <memory>

#include "host/bridge/bridge.hpp"
#include "host/commands/arguments.hpp"
#include "host/commands/groups.hpp"
#include "host/core/application_core.hpp"
#include "host/page_state/image_resource.hpp"
#include "host/platform/platform_files.hpp"
#include "host/rules/image_format.hpp"

namespace veloria::host {
namespace {

// Largest image file from_path reads; a page's own bytes are bounded by the
// bridge's limit on arguments.
constexpr std::uintmax_t kMaxImageFile = 64 * 1024 * 1024;

// Width and height ahead of the pixels in the byte form of `new`, each a
// 32-bit little-endian number (docs/bridge.md).
constexpr std::size_t kNewHeader = 8;

using Bytes = std::vector<std::uint8_t>;

// Bytes given as raw bytes or, over the JSON channel, as an array of numbers.
Result<Bytes> bytes_of(const nlohmann::json& value, const char* name) {
    // The bytes are copied, not moved, because `value` is const and still belongs to the
    // invocation.
    if (value.is_binary()) return Bytes(value.get_binary().begin(), value.get_binary().end());
    if (!value.is_array()) {
        return make_error(std::string("argument `") + name + "` must be bytes");
    }
    Bytes out;
    out.reserve(value.size());
    for (const auto& item : value) {
        // The range is tested on the 64-bit value before the cast below narrows it: 255 passes,
        // while 256 would otherwise wrap to 0. Negative numbers, fractions and strings fail the
        // type test.
        if (!item.is_number_unsigned() || item.get<std::uint64_t>() > 255) {
            return make_error(std::string("argument `") + name + "` must be bytes (numbers 0 to 255)");
        }
        out.push_back(static_cast<std::uint8_t>(item.get<std::uint64_t>()));
    }
    return out;
}

// The whole payload as bytes: raw, an array of numbers, or {name: bytes}.
Result<Bytes> payload_bytes(Invocation& call, const char* name) {
    // A raw payload is moved out of the call, which leaves `call.args` without its bytes, so this
    // may run only once per invocation.
    if (auto* raw = std::get_if<Bytes>(&call.args)) return std::move(*raw);
    const auto& json = std::get<nlohmann::json>(call.args);
    // An object is searched for `name`; a JSON value of another type is itself taken as the bytes,
    // so both [1, 2] and {"bytes": [1, 2]} work for `from_bytes`.
    if (json.is_object()) {
        auto it = json.find(name);
        if (it == json.end()) return make_error(std::string("missing argument `") + name + "`");
        return bytes_of(*it, name);
    }
    return bytes_of(json, name);
}

// Reads one required side. The bound is checked at 64 bits, so the narrowing cast at the end
// cannot lose digits. Zero passes here; the pair of sides goes on to check_image_size.
Result<std::uint32_t> dimension(const nlohmann::json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end()) return make_error(std::string("missing argument `") + name + "`");
    if (!it->is_number_unsigned() || it->get<std::uint64_t>() > kMaxImageSide) {
        return make_error(std::string("argument `") + name + "` must be a whole number of pixels up to " +
                          std::to_string(kMaxImageSide));
    }
    return static_cast<std::uint32_t>(it->get<std::uint64_t>());
}

// Shifting byte by byte gives the same number whatever the byte order of the machine, and needs no
// alignment: 00 01 00 00 reads as 256. Each byte is widened to 32 unsigned bits first, so the
// shift by 24 cannot reach a sign bit. The caller guarantees four readable bytes.
std::uint32_t read_le32(const std::uint8_t* at) {
    return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 |
           std::uint32_t{at[3]} << 24;
}

// Builds an image from pixels that are already decoded, in one of two forms: an object with width,
// height and rgba, or one run of bytes that starts with the two sides. Both forms check the sides
// against `room`, then meet at the length check at the end.
Result<RgbaImage> image_from_new(Invocation& call, std::uint64_t room) {
    RgbaImage image;
    const auto* json = std::get_if<nlohmann::json>(&call.args);
    if (json != nullptr && json->is_object()) {
        auto width = dimension(*json, "width");
        if (!width) return width.error();
        auto height = dimension(*json, "height");
        if (!height) return height.error();
        // The sides are checked before the pixels are converted, so an image that does not fit is
        // refused without building its byte vector.
        if (auto fits = check_image_size(*width, *height, room); !fits) return fits.error();
        auto rgba = payload_bytes(call, "rgba");
        if (!rgba) return rgba.error();
        image = RgbaImage{*width, *height, std::move(*rgba)};
    } else {
        auto bytes = payload_bytes(call, "rgba");
        if (!bytes) return bytes.error();
        // The two reads below touch bytes 0 to 7, so a shorter payload must stop here. Exactly 8
        // bytes passes and leaves no pixels, which the length check below compares with the stated
        // sides.
        if (bytes->size() < kNewHeader) {
            return make_error("image bytes must start with the width and height (8 bytes)");
        }
        const std::uint32_t width = read_le32(bytes->data());
        const std::uint32_t height = read_le32(bytes->data() + 4);
        if (auto fits = check_image_size(width, height, room); !fits) return fits.error();
        // The pixels slide to the front of the same buffer, so no second one is allocated. This
        // has to follow the reads of the header it removes.
        bytes->erase(bytes->begin(), bytes->begin() + kNewHeader);
        image = RgbaImage{width, height, std::move(*bytes)};
    }
    // The first factor is widened so that the product is computed in 64 bits. A 2 x 3 image needs
    // 24 bytes; one byte more or less is refused, so code that reads the pixels by width and
    // height stays within them.
    const std::uint64_t expected = std::uint64_t{image.width} * image.height * 4;
    if (image.pixels.size() != expected) {
        return make_error("rgba holds " + std::to_string(image.pixels.size()) + " bytes, but a " +
                          std::to_string(image.width) + " x " + std::to_string(image.height) +
                          " image needs width x height x 4 = " + std::to_string(expected));
    }
    return image;
}

// Last step of each command that makes an image. It takes the image over, and the page gets the
// new id as a plain JSON number, or the table's error if the image was not added.
void reply_with_resource(ApplicationCore& core, const DocumentOwner& owner, RgbaImage image,
                         const CommandReply& reply) {
    auto id = core.resources().add(owner, std::make_shared<ImageResource>(std::move(image)));
    if (!id) return reply(id.error());
    reply(CommandOutput{nlohmann::json(*id)});
}

// Needs no pool and no ticket, since the pixels arrive ready to use: the room is read and the
// image added within one call.
void new_image(ApplicationCore& core, Invocation call, CommandReply reply) {
    auto image = image_from_new(call, core.resources().room(call.webview_label));
    if (!image) return reply(image.error());
    reply_with_resource(core, args::caller_document(call), std::move(*image), reply);
}

Result<RgbaImage> decode(const Backend& backend, const Bytes& bytes, std::uint64_t room) {
    const auto format = sniff_image_format(bytes);
    if (!format) return make_error("not an image this host reads: expected PNG, ICO, JPEG, BMP or GIF");
    auto image = backend.decode_image(*format, bytes, room);
    if (!image) {
        return make_error("cannot read the " + std::string(image_format_name(*format)) + " image: " +
                          image.error().message);
    }
    return image;
}

// Called from the work that from_path hands to the pool, so a slow disk does not hold up the event
// loop. The comparison uses the reported file size, and a file of exactly the limit passes.
Result<Bytes> read_file(const std::string& path) {
    auto file = read_file_up_to(path, kMaxImageFile);
    if (!file) return make_error("cannot read `" + path + "`: " + file.error().message);
    if (file->size > kMaxImageFile) {
        return make_error("`" + path + "` is too large for an image: " + std::to_string(file->size) +
                          " bytes, at most " + std::to_string(kMaxImageFile));
    }
    return std::move(file->bytes);
}

// Runs `make` on a pool worker within the decode's reserved share of the
// budget, and adds its image for the calling page once back on the event
// loop. A decode whose page has gone before it started is skipped.
void decode_on_pool(ApplicationCore& core, const Invocation& call, CommandReply reply,
                    std::function<Result<RgbaImage>(const Backend&, std::uint64_t)> make) {
    // Copied out now, because `call` is a reference that the pool work must not keep.
    const DocumentOwner owner = args::caller_document(call);
    auto admitted = core.decodes().admit(core.resources(), owner.webview);
    if (!admitted) return reply(admitted.error());
    // Remembered so that the loop can compare it later: a webview keeps its label when it shows
    // another page, so the label alone would let the image join the wrong page.
    const std::uint64_t page = core.page_of(owner.webview);
    Backend& backend = core.backend();
    core.run_async([&backend, owner, page, ticket = std::move(*admitted), make = std::move(make),
                    reply = std::move(reply)](const AsyncContext& context) mutable {
        std::shared_ptr<Result<RgbaImage>> image;
        // A null `image` marks a decode that was skipped. The shared pointer also lets the result
        // cross to the event loop without copying pixels.
        if (!ticket.dropped->load()) image = std::make_shared<Result<RgbaImage>>(make(backend, ticket.limit));
        context.on_loop([owner, page, ticket, image, reply = std::move(reply)](ApplicationCore& core) {
            // Comes before each return below, so the ticket is handed back whether the decode was
            // skipped, failed or succeeded, and before the image itself is added to the table.
            core.decodes().finish(core.resources(), ticket);
            // The null test comes first because the lines below dereference `image`. The other two
            // catch a page that went away while the decode was running.
            if (!image || ticket.dropped->load() || core.page_of(owner.webview) != page) {
                return reply(make_error("the page that asked for the image has gone"));
            }
            if (!*image) return reply(image->error());
            reply_with_resource(core, owner, std::move(image->value()), reply);
        });
    });
}

// The bytes move into the work itself, so the worker owns them after this call has returned.
void from_bytes(ApplicationCore& core, Invocation call, CommandReply reply) {
    auto bytes = payload_bytes(call, "bytes");
    if (!bytes) return reply(bytes.error());
    decode_on_pool(core, call, std::move(reply),
                   [bytes = std::move(*bytes)](const Backend& backend, std::uint64_t room) {
                       return decode(backend, bytes, room);
                   });
}

void from_path(ApplicationCore& core, Invocation call, CommandReply reply) {
    auto object = args::object(call);
    if (!object) return reply(object.error());
    auto path = args::string_field(**object, "path");
    if (!path) return reply(path.error());
    // A page may read only what the player gave it.
    auto dropped = core.dropped_files().find(args::caller_document(call), core.page_of(call.webview_label), *path);
    if (!dropped) {
        return reply(make_error("`" + *path + "` was not dropped on this window: "
                                "pages may read only image files the player dropped on it"));
    }
    // The worker reads the path that the lookup returned, not the string the page sent.
    decode_on_pool(core, call, std::move(reply),
                   [file = std::move(*dropped)](const Backend& backend, std::uint64_t room)
                       -> Result<RgbaImage> {
                       auto bytes = read_file(file);
                       if (!bytes) return bytes.error();
                       return decode(backend, *bytes, room);
                   });
}

// Shared by the commands that read an existing image; the caller's document goes into the lookup
// together with the id.
Result<std::shared_ptr<ImageResource>> image_of(ApplicationCore& core, const Invocation& call) {
    auto object = args::object(call);
    if (!object) return object.error();
    auto rid = args::id_field(**object, "rid");
    if (!rid) return rid.error();
    return core.resources().get<ImageResource>(*rid, args::caller_document(call));
}

void rgba(ApplicationCore& core, Invocation call, CommandReply reply) {
    auto image = image_of(core, call);
    if (!image) return reply(image.error());
    // Refused before the copy of the pixels is made.
    if ((*image)->image().pixels.size() > kMaxAnswer) return reply(make_error(std::string(kAnswerTooLarge)));
    // Answers with a copy of the raw pixels without their sides, so a page pairs this with `size`.
    // The image stays in the table.
    reply(CommandOutput{(*image)->image().pixels});
}

void size(ApplicationCore& core, Invocation call, CommandReply reply) {
    auto image = image_of(core, call);
    if (!image) return reply(image.error());
    const auto& pixels = (*image)->image();
    reply(CommandOutput{nlohmann::json{{"width", pixels.width}, {"height", pixels.height}}});
}

}  // namespace

CommandGroup make_image_group() {
    CommandGroup group{"image", {}};
    group.commands.emplace("new", Command{.run = new_image});
    group.commands.emplace("from_bytes", Command{.run = from_bytes});
    group.commands.emplace("from_path", Command{.run = from_path});
    group.commands.emplace("rgba", Command{.run = rgba});
    group.commands.emplace("size", Command{.run = size});
    return group;
}

}  // namespace veloria::host
