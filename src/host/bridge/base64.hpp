// Bytes as one compact string on the JSON transports (RFC 4648 base64 with
// padding): 4 characters for every 3 bytes instead of an array of numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veloria::host {

constexpr std::size_t base64_length(std::size_t bytes) { return (bytes + 2) / 3 * 4; }

std::string base64_encode(std::span<const std::uint8_t> bytes);
// Appends to `out`, so a caller can write a text around the bytes in one buffer.
void base64_append(std::span<const std::uint8_t> bytes, std::string& out);
// Nothing for text that is not canonical padded base64 (wrong length, a
// character outside the alphabet, padding other than at the end).
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace veloria::host
