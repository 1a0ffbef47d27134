/*
 * Turns a request path into the bytes and content type of an embedded file. The lookup normalises
 * the path, tries four keys in a fixed order against a sorted map, decodes the first entry found
 * and labels it by the key that matched. The map holds views into the entries given to the
 * constructor, so their text and data must outlive the table. Nothing decoded is kept: a second
 * request for the same file decodes it again.
 */
#include "definition/asset_table.hpp"

#include "definition/embedded_assets.hpp"

#ifdef VELORIA_ASSETS_BROTLI
#include <brotli/decode.h>
#endif

namespace veloria::definition {
namespace {

// Returns -1 for a character that is no hex digit, which the percent decoder uses to leave such
// text alone.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percent_decode_bytes(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        // Both digits must lie inside the input, so a cut-off "%4" or a bad "%zz" stays as literal
        // text instead of failing.
        if (in[i] == '%' && i + 2 < in.size() && hex_value(in[i + 1]) >= 0 &&
            hex_value(in[i + 2]) >= 0) {
            // "%2F" gives 2 * 16 + 15 = 47, the byte for "/".
            out.push_back(static_cast<char>(hex_value(in[i + 1]) * 16 + hex_value(in[i + 2])));
            // Skips the two digits, and the loop's own step passes the "%". Output is not scanned
            // again, so "%2541" becomes "%41" and stops there.
            i += 2;
        } else {
            out.push_back(in[i]);
        }
    }
    return out;
}

// Replaces every maximal invalid UTF-8 subpart with U+FFFD, as the Encoding
// Standard's UTF-8 decoder does.
std::string utf8_lossy(std::string_view in) {
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(in.size());
    std::size_t i = 0;
    while (i < in.size()) {
        const auto b0 = static_cast<unsigned char>(in[i]);
        if (b0 < 0x80) {
            out.push_back(in[i++]);
            continue;
        }
        std::size_t need = 0;
        // These limits narrow only the first continuation byte. After E0 and F0 the raised lower
        // limit refuses overlong forms; after ED the upper limit 9F refuses surrogates, and after
        // F4 the limit 8F keeps the value at or below U+10FFFF.
        unsigned char lower = 0x80, upper = 0xBF;
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            need = 1;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            need = 2;
            if (b0 == 0xE0) lower = 0xA0;
            if (b0 == 0xED) upper = 0x9F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            need = 3;
            if (b0 == 0xF0) lower = 0x90;
            if (b0 == 0xF4) upper = 0x8F;
        } else {
            // 80 to C1 and F5 to FF cannot start a sequence, so each such byte gets a replacement
            // of its own.
            out += kReplacement;
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool valid = true;
        for (std::size_t k = 0; k < need; ++k, ++j) {
            if (j >= in.size()) {
                valid = false;
                break;
            }
            const auto b = static_cast<unsigned char>(in[j]);
            const unsigned char lo = k == 0 ? lower : 0x80;
            const unsigned char hi = k == 0 ? upper : 0xBF;
            // The offending byte is not consumed, as it may start the next character: E2 82 41
            // yields one U+FFFD and then "A".
            if (b < lo || b > hi) {
                valid = false;
                break;
            }
        }
        if (valid) {
            out.append(in.substr(i, j - i));
        } else {
            out += kReplacement;  // the bytes consumed so far form one subpart
        }
        i = j;
    }
    return out;
}

// Reduces any run of leading slashes to exactly one, the form in which keys are stored: "a", "/a"
// and "//a" all give "/a", and "" gives "/".
std::string with_leading_slash(std::string_view path) {
    std::string key;
    std::size_t start = 0;
    while (start < path.size() && path[start] == '/') ++start;
    key.reserve(path.size() - start + 1);
    key.push_back('/');
    key.append(path.substr(start));
    return key;
}

Result<std::vector<std::uint8_t>> decode(const AssetEntry& entry) {
    if (!entry.brotli) return std::vector<std::uint8_t>(entry.data.begin(), entry.data.end());
#ifdef VELORIA_ASSETS_BROTLI
    // Owns the decoder state so that each return below, error or success, releases it.
    struct Decoder {
        BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
        ~Decoder() {
            if (state) BrotliDecoderDestroyInstance(state);
        }
    } decoder;
    if (!decoder.state) return make_error("asset " + std::string(entry.key) + ": no Brotli decoder");

    std::vector<std::uint8_t> out;
    std::size_t available_in = entry.data.size();
    const std::uint8_t* next_in = entry.data.data();
    std::uint8_t buffer[16384];
    while (true) {
        // The buffer is reused from its start on each round; next_out then marks the end of what
        // this round produced.
        std::size_t available_out = sizeof buffer;
        std::uint8_t* next_out = buffer;
        const auto status = BrotliDecoderDecompressStream(decoder.state, &available_in, &next_in,
                                                          &available_out, &next_out, nullptr);
        // Appended before the status is looked at, because the final round can both produce bytes
        // and report success.
        out.insert(out.end(), buffer, next_out);
        if (status == BROTLI_DECODER_RESULT_SUCCESS) {
            // The entry must be exactly one stream, so leftover input counts as an error even
            // though decoding succeeded.
            if (available_in != 0)
                return make_error("asset " + std::string(entry.key) + ": data after Brotli stream");
            return out;
        }
        if (status == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
        // The whole entry was offered at the start, so a request for more input means the data
        // ends too early.
        if (status == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT)
            return make_error("asset " + std::string(entry.key) + ": truncated Brotli data");
        return make_error("asset " + std::string(entry.key) + ": corrupt Brotli data: " +
                          BrotliDecoderErrorString(BrotliDecoderGetErrorCode(decoder.state)));
    }
#else
    return make_error("asset " + std::string(entry.key) + ": Brotli data but no decoder in this build");
#endif
}

}  // namespace

std::string asset_path_from_request(std::string_view request_path) {
    // Done before decoding, so only a literal final slash is dropped; one written as "%2F"
    // survives as part of the path. "/" becomes empty here and ends up as "index.html".
    if (!request_path.empty() && request_path.back() == '/') request_path.remove_suffix(1);
    std::string path = utf8_lossy(percent_decode_bytes(request_path));
    if (path.empty()) return "index.html";
    if (path.front() == '/') path.erase(0, 1);
    return path;
}

std::string_view content_type_for(std::string_view key) {
    struct Mapping {
        std::string_view extension;
        std::string_view type;
    };
    static constexpr Mapping kTypes[] = {
        {".html", "text/html"},         {".js", "text/javascript"},   {".css", "text/css"},
        {".json", "application/json"},  {".png", "image/png"},        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
    };
    const auto slash = key.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? key : key.substr(slash + 1);
    // Extensions compare case-insensitively: "LOGO.PNG" is still a PNG image.
    const auto has_extension = [name](std::string_view extension) {
        // Keeps the subtraction below from wrapping when the name is shorter than the extension.
        if (name.size() < extension.size()) return false;
        const auto tail = name.substr(name.size() - extension.size());
        for (std::size_t i = 0; i < tail.size(); ++i) {
            char c = tail[i];
            // Only the key's side is lowered, so extensions in the table must be written in lower
            // case.
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != extension[i]) return false;
        }
        return true;
    };
    for (const auto& m : kTypes)
        if (has_extension(m.extension)) return m.type;
    return "application/octet-stream";
}

AssetTable AssetTable::built_in() { return AssetTable(embedded_assets()); }

AssetTable::AssetTable(std::span<const AssetEntry> entries) {
    // If two entries share a key, the later one's data is served.
    for (const auto& entry : entries) entries_.insert_or_assign(entry.key, entry);
}

// Compares the stored key exactly, without the normalising that get does: "/index.html" can match
// where "index.html" does not.
bool AssetTable::contains(std::string_view key) const { return entries_.contains(key); }

std::vector<std::string> AssetTable::keys() const {
    std::vector<std::string> out;
    for (const auto& [key, entry] : entries_) out.emplace_back(key);
    return out;
}

Result<Asset> AssetTable::get(std::string_view request_path) const {
    const std::string path = asset_path_from_request(request_path);
    // For "/play/" the path is "play" and the keys tried are "/play", "/play.html",
    // "/play/index.html" and "/index.html". The last makes an unknown path show the start page
    // whenever that entry exists.
    const std::string candidates[] = {
        with_leading_slash(path),
        with_leading_slash(path + ".html"),
        with_leading_slash(path + "/index.html"),
        with_leading_slash("index.html"),
    };
    for (const auto& key : candidates) {
        const auto it = entries_.find(key);
        if (it == entries_.end()) continue;
        auto bytes = decode(it->second);
        // A damaged entry ends the lookup with its error; later candidates are not tried in its
        // place.
        if (!bytes) return bytes.error();
        // The type follows the key that matched, not the request, so "/play" served from
        // "/play.html" is text/html.
        return Asset{key, std::move(bytes).value(), std::string(content_type_for(key))};
    }
    return make_error("no built-in file for \"" + std::string(request_path) + "\"");
}

}  // namespace veloria::definition
