// The game's website as fixed by the build (VELORIA_GAME_HOST in CMake).
#pragma once

#include <string_view>

namespace veloria::definition {

// Host name of the game's website, e.g. "veloria.example".
std::string_view game_host();

// "https://" + game host + "/hra/hra.html": the page the game window opens.
std::string_view game_page_url();

}  // namespace veloria::definition
