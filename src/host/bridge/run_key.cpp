/*
 * Draws the bridge key from the backend's random bytes as Z85 text, and checks a sent key by
 * collecting the differing bits of every character before deciding.
 */
#include "host/bridge/run_key.hpp"

#include <array>

#include "host/bridge/z85.hpp"

namespace veloria::host {

Result<std::string> draw_run_key(Backend& backend) {
    std::array<std::uint8_t, kRunKeyBytes> bytes{};
    if (auto drawn = backend.random_bytes(bytes); !drawn) return drawn.error();
    // 16 bytes are a multiple of 4, so the length check passes and gives 16 / 4 * 5 = 20
    // characters.
    auto key = z85_encode(bytes);
    bytes.fill(0);
    return key;
}

bool run_key_matches(std::string_view sent, std::string_view key) {
    if (sent.size() != key.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < key.size(); ++i) {
        difference |= static_cast<unsigned char>(sent[i] ^ key[i]);
    }
    return difference == 0;
}

}  // namespace veloria::host
