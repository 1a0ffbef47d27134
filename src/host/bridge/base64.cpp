/*
 * Turns bytes into padded base64 text and back. Encoding packs three bytes into a 24-bit group and
 * looks up four characters for it; a last group of one or two bytes is filled up with '='.
 * Decoding reverses this through a table derived from the same alphabet, so the two directions
 * cannot disagree. It treats a padded last group apart from the full ones, since that group yields
 * fewer bytes and has leftover bits to check.
 */
#include "host/bridge/base64.hpp"

#include <array>

namespace veloria::host {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kInvalid = 0xFF;

// Has an entry for every char value, so decoding needs no range check. 'A' gives 0 and '/' gives
// 63, while '=' stays kInvalid, which is how padding in a wrong place is caught.
constexpr std::array<std::uint8_t, 256> make_values() {
    std::array<std::uint8_t, 256> values{};
    for (auto& value : values) value = kInvalid;
    for (std::uint8_t i = 0; i < 64; ++i) values[static_cast<unsigned char>(kAlphabet[i])] = i;
    return values;
}
constexpr auto kValues = make_values();

}  // namespace

// `bytes` must not view `out`: the resize may move its buffer.
void base64_append(std::span<const std::uint8_t> bytes, std::string& out) {
    const std::size_t start = out.size();
    out.resize(start + base64_length(bytes.size()));
    char* at = out.data() + start;
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group = std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
        *at++ = kAlphabet[group >> 18];
        *at++ = kAlphabet[(group >> 12) & 63];
        *at++ = kAlphabet[(group >> 6) & 63];
        *at++ = kAlphabet[group & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 0) return;
    // A single byte 0xFF gives group 0xFF0000, indexes 63 and 48, and so "/w==". The second byte
    // is read only if there is one.
    const std::uint32_t group = std::uint32_t{bytes[i]} << 16 | (rest == 2 ? std::uint32_t{bytes[i + 1]} << 8 : 0);
    *at++ = kAlphabet[group >> 18];
    *at++ = kAlphabet[(group >> 12) & 63];
    *at++ = rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
    *at++ = '=';
}

std::string base64_encode(std::span<const std::uint8_t> bytes) {
    std::string out;
    base64_append(bytes, out);
    return out;
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
    std::vector<std::uint8_t> out;
    // Eight characters ending in one '=' give 8 / 4 * 3 - 1 = 5 bytes.
    out.resize(text.size() / 4 * 3 - padding);
    std::uint8_t* at = out.data();
    const std::size_t full = text.size() - (padding ? 4 : 0);
    for (std::size_t i = 0; i < full; i += 4) {
        const std::uint8_t a = kValues[static_cast<unsigned char>(text[i])];
        const std::uint8_t b = kValues[static_cast<unsigned char>(text[i + 1])];
        const std::uint8_t c = kValues[static_cast<unsigned char>(text[i + 2])];
        const std::uint8_t d = kValues[static_cast<unsigned char>(text[i + 3])];
        if (((a | b | c | d) & 0xC0) != 0) return std::nullopt;  // kInvalid has those bits
        const std::uint32_t group = std::uint32_t{a} << 18 | std::uint32_t{b} << 12 | std::uint32_t{c} << 6 | d;
        *at++ = static_cast<std::uint8_t>(group >> 16);
        *at++ = static_cast<std::uint8_t>(group >> 8);
        *at++ = static_cast<std::uint8_t>(group);
    }
    if (padding == 0) return out;
    const std::string_view last = text.substr(full);
    const std::uint8_t a = kValues[static_cast<unsigned char>(last[0])];
    const std::uint8_t b = kValues[static_cast<unsigned char>(last[1])];
    // With two '=' there is no third character, and zero passes the check below.
    const std::uint8_t c = padding == 1 ? kValues[static_cast<unsigned char>(last[2])] : 0;
    if (a == kInvalid || b == kInvalid || c == kInvalid) return std::nullopt;
    // "/x==" gives 0xFF1000: its low 16 bits are not zero, so it is refused, while "/w==" decodes
    // to 0xFF.
    const std::uint32_t group = std::uint32_t{a} << 18 | std::uint32_t{b} << 12 | std::uint32_t{c} << 6;
    // Canonical form only: the bits the padding drops must be zero.
    if ((group & (padding == 2 ? 0xFFFF : 0xFF)) != 0) return std::nullopt;
    *at++ = static_cast<std::uint8_t>(group >> 16);
    if (padding == 1) *at++ = static_cast<std::uint8_t>(group >> 8);
    return out;
}

}  // namespace veloria::host
