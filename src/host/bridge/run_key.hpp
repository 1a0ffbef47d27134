// The per-run bridge key: 16 random bytes as 20 characters of Z85. It lives
// in memory only; nothing writes it anywhere.
#pragma once

#include <string>

#include "host/backend.hpp"
#include "support/result.hpp"

namespace veloria::host {

inline constexpr std::size_t kRunKeyBytes = 16;
inline constexpr std::size_t kRunKeyLength = 20;

Result<std::string> draw_run_key(Backend& backend);

// Compares a key a page sent with the run's key without an early exit, so the
// time taken says nothing about how much of it matched.
bool run_key_matches(std::string_view sent, std::string_view key);

}  // namespace veloria::host
