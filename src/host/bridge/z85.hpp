// Z85 text encoding of binary data (ZeroMQ RFC 32).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "support/result.hpp"

namespace veloria::host {

// Each 4-byte group, read big-endian, becomes 5 characters, most significant
// digit first. The input length must be a multiple of 4.
Result<std::string> z85_encode(std::span<const std::uint8_t> data);

}  // namespace veloria::host
