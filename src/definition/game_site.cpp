/*
 * Returns the game's host name and page address as compiled in; the build stops if either macro is
 * undefined.
 */
#include "definition/game_site.hpp"

#ifndef VELORIA_GAME_HOST
#error "VELORIA_GAME_HOST must be set by the build"
#endif
#ifndef VELORIA_GAME_PAGE_URL
#error "VELORIA_GAME_PAGE_URL must be set by the build"
#endif

namespace veloria::definition {

std::string_view game_host() { return VELORIA_GAME_HOST; }

std::string_view game_page_url() { return VELORIA_GAME_PAGE_URL; }

}  // namespace veloria::definition
