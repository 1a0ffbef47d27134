// The page-side .js files, embedded at build time (cmake/EmbedScripts.cmake).
#pragma once

#include <string_view>

namespace veloria::host::scripts {

std::string_view bootstrap();
std::string_view invoke_template();
std::string_view relay();
std::string_view window_metadata_template();
std::string_view bridge();
std::string_view freeze_prototype();
std::string_view menu_api();
std::string_view page_api();

}  // namespace veloria::host::scripts
