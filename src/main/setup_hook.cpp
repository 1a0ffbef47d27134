/*
 * Describes the one game window and opens it when the host calls the hook. The request is a plain
 * value filled in first, and nothing appears until the application is asked to create the window
 * from it.
 */
#include "main/setup_hook.hpp"

#include <string>

#include "definition/game_site.hpp"
#include "host/platform/fatal.hpp"
#include "main/scripts/hotkey_script.hpp"

namespace veloria::main {

host::WindowRequest game_window_request(std::string_view page_url) {
    auto url = url::parse(page_url);
    // The dereference below relies on fatal not returning: past this line the URL has parsed.
    if (!url) host::fatal("game url: " + url.error().message);
    host::WindowRequest request;
    request.label = "main";
    request.url = std::move(*url);
    request.title = "Veloria Ascent";
    request.fullscreen = true;
    request.decorations = false;
    request.resizable = true;
    request.focused = true;
    request.centred = true;
    // Restricted to the main frame, so embedded frames do not run the hotkey script as well.
    request.scripts.push_back(
        host::DocumentScript{std::string(fullscreen_hotkey_script()), /*main_frame_only=*/true});
    request.inner_size = host::LogicalSize{1280, 720};
    request.min_inner_size = host::LogicalSize{960, 600};
    return request;
}

Result<void> game_window_setup_hook(host::Application& app) {
#ifndef VELORIA_DEVELOPER_BUILD
    auto created = app.create_window(game_window_request(definition::game_page_url()));
#else
    // The page VELORIA_DEV_URL names, when it names one.
    const auto& start_page = app.definition().developer_start_page;
    auto created = app.create_window(
        game_window_request(start_page ? std::string_view(*start_page) : definition::game_page_url()));
#endif
    if (!created) return created.error();
    return {};
}

}  // namespace veloria::main
