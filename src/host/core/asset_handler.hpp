// Requests to the asset scheme: the definition's built-in files.
#pragma once

#include <string>
#include <string_view>

#include "definition/app_definition.hpp"
#include "host/backend.hpp"

namespace veloria::host {

// The asset path of a scheme-form URL: query and fragment removed, then the
// "velasset://localhost" prefix; any other URL gives an empty path.
std::string asset_path_from_url(std::string_view url);

// Headers in order: the definition's extra headers, Access-Control-Allow-Origin
// with `window_origin`, Content-Type, and Content-Security-Policy when one is
// configured. A failed lookup answers 500 with a short text.
SchemeResponse serve_asset(const definition::AppDefinition& definition, std::string_view url,
                           std::string_view window_origin);

}  // namespace veloria::host
