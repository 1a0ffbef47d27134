// Values placed into script text the host evaluates or serves: always JSON,
// and safe wherever a backend puts it (inside an HTML <script> element, in
// engines that end a line at U+2028/U+2029). One rule for all of them:
// `<`, `>` and `&` and everything beyond ASCII become \u escapes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace veloria::host {

// `value` as script-safe JSON text; ill-formed UTF-8 in its strings replaced.
std::string script_json(const nlohmann::json& value);

// `text` as a script-safe JSON string literal; every byte that starts no
// well-formed UTF-8 sequence becomes U+FFFD.
std::string script_string_literal(std::string_view text);

// The script that settles page callback `callback` with `value`.
std::string run_callback_script(std::uint64_t callback, const nlohmann::json& value);
// Its opening, up to the value: a caller that writes the value itself (an
// event around a payload already written by script_json) appends the value
// and a closing `)`, and copies a large payload once.
std::string run_callback_opening(std::uint64_t callback);

}  // namespace veloria::host
