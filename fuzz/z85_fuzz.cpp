// Z85 encoding: every 4-byte group gives 5 characters of the alphabet, and
// decoding them (written here from the encoding's definition) gives the bytes
// back; other lengths are refused.
#include <span>
#include <string_view>

#include "fuzz_input.hpp"
#include "host/bridge/z85.hpp"

namespace {

constexpr std::string_view kAlphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using veloria::fuzz::require;
    auto encoded = veloria::host::z85_encode(std::span<const std::uint8_t>(data, size));
    if (size % 4 != 0) {
        require(!encoded.ok());
        return 0;
    }
    require(encoded.ok() && encoded->size() == size / 4 * 5);
    for (std::size_t group = 0; group < size / 4; ++group) {
        std::uint64_t value = 0;
        for (std::size_t k = 0; k < 5; ++k) {
            const auto digit = kAlphabet.find((*encoded)[group * 5 + k]);
            require(digit != std::string_view::npos);
            value = value * 85 + digit;
        }
        require(value <= 0xFFFFFFFFu);
        for (std::size_t k = 0; k < 4; ++k) {
            require(data[group * 4 + k] == static_cast<std::uint8_t>(value >> (24 - 8 * k)));
        }
    }
    return 0;
}
