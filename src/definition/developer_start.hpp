// Developer build only: the start page the game web team points the client
// at (a local build of the game), whose origin gets the game host's commands.
#pragma once

#ifdef VELORIA_DEVELOPER_BUILD

#include <optional>
#include <string>

#include "support/result.hpp"
#include "url/url.hpp"
#include "url/url_pattern.hpp"

namespace veloria::definition {

inline constexpr const char* kDeveloperUrlVariable = "VELORIA_DEV_URL";

// The start page `value` names: nothing for null or empty; an error naming
// the variable for text that is not an absolute http or https URL.
Result<std::optional<url::Url>> developer_start_page(const char* value);

// The same for the process's VELORIA_DEV_URL.
Result<std::optional<url::Url>> developer_start_page_from_environment();

// A URL pattern that admits every page of `page`'s origin and nothing else:
// same scheme, host and port.
Result<url::UrlPattern> developer_origin_pattern(const url::Url& page);

}  // namespace veloria::definition

#endif  // VELORIA_DEVELOPER_BUILD
