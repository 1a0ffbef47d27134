// JSON read from pages: strict syntax and a bound on nesting, so nothing that
// later walks a value recursively (copies, serialisation) can be driven to
// any depth a page likes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include <nlohmann/json.hpp>

#include "support/result.hpp"

namespace veloria::host {

// Deepest nesting of arrays and objects a page's JSON may have.
inline constexpr std::size_t kMaxJsonDepth = 128;

// `what` names the text in the syntax error ("the request body is not valid
// JSON"). `envelope_levels`: levels of the transport's own around the
// arguments, which the bound does not count.
Result<nlohmann::json> parse_page_json(std::string_view text, std::string_view what,
                                       std::size_t envelope_levels = 0);
Result<nlohmann::json> parse_page_json(std::span<const std::uint8_t> bytes, std::string_view what,
                                       std::size_t envelope_levels = 0);

// The largest integer a page's number carries exactly: 2^53 - 1.
inline constexpr std::uint64_t kMaxPageInteger = (std::uint64_t{1} << 53) - 1;

// A non-negative integer that a page's number can carry exactly (callback
// ids, resource ids); nothing for any other value.
std::optional<std::uint64_t> page_integer(const nlohmann::json& value);

}  // namespace veloria::host
