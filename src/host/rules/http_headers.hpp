// Header lookups on scheme requests.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "host/backend.hpp"

namespace veloria::host {

// The first header named `name`, compared ASCII case-insensitively.
std::optional<std::string_view> find_header(const std::vector<HttpHeader>& headers,
                                            std::string_view name);

}  // namespace veloria::host
