/*
 * Turns bytes into Z85 text by treating each group of four as one 32-bit number and writing it in
 * base 85; empty input gives an empty string.
 */
#include "host/bridge/z85.hpp"

#include <string_view>

namespace veloria::host {
namespace {

constexpr std::string_view kAlphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
static_assert(kAlphabet.size() == 85);

}  // namespace

Result<std::string> z85_encode(std::span<const std::uint8_t> data) {
    if (data.size() % 4 != 0) {
        return make_error("z85: input length " + std::to_string(data.size()) +
                          " is not a multiple of 4");
    }
    std::string out;
    out.reserve(data.size() / 4 * 5);
    for (std::size_t i = 0; i < data.size(); i += 4) {
        // Each byte is widened before its shift, because a promoted `int` could not hold a high
        // byte shifted by 24.
        std::uint32_t value = (std::uint32_t{data[i]} << 24) | (std::uint32_t{data[i + 1]} << 16) |
                              (std::uint32_t{data[i + 2]} << 8) | std::uint32_t{data[i + 3]};
        char group[5];
        // The remainder yields the lowest digit first, so the group fills from the back. Bytes 0,
        // 0, 0, 86 give 86 = 1 * 85 + 1 and the text "00011". Five digits suffice, as 85^5 exceeds
        // 2^32.
        for (int digit = 4; digit >= 0; --digit) {
            group[digit] = kAlphabet[value % 85];
            value /= 85;
        }
        out.append(group, 5);
    }
    return out;
}

}  // namespace veloria::host
