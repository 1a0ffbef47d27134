// ASCII case folding: what header names, drive letters, extensions and key
// names need. Bytes beyond ASCII are kept as they are, whatever the locale.
#pragma once

#include <string>
#include <string_view>

namespace veloria::host {

constexpr char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string ascii_lowercase(std::string_view text);
bool equal_ignoring_case(std::string_view a, std::string_view b);

}  // namespace veloria::host
