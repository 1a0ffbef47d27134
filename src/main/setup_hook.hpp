// The game window: the setup hook the client gives the host.
#pragma once

#include <string_view>

#include "host/app_builder.hpp"
#include "host/window_request.hpp"
#include "support/result.hpp"

namespace veloria::main {

// The window request for the game page at `page_url`; fatal ("game url: ...")
// when the URL does not parse.
host::WindowRequest game_window_request(std::string_view page_url);

// Opens the game window on the build's game page URL (in the developer build,
// on the page VELORIA_DEV_URL names, if it names one); returns the host's
// error unchanged when the window cannot be created.
Result<void> game_window_setup_hook(host::Application& app);

}  // namespace veloria::main

#ifdef VELORIA_DEVELOPER_BUILD
#include "definition/app_definition.hpp"  // the hook reads the developer start page
#endif
