// The host's document-start scripts, in the order every web view registers
// them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/backend.hpp"
#include "host/rules/script_json.hpp"

namespace veloria::host {

struct ScriptListInput {
    std::string key;            // per-run bridge key
    std::string bridge_origin;  // e.g. "http://velbridge.localhost", no trailing slash
    std::string channel_script; // the backend's channel object (defines window.ipc)
    std::string window_label;
    std::string webview_label;
    bool freeze_prototype = false;
    bool global_page_api = false;
    bool isolation = false;  // no isolation parts exist; the flag adds nothing
    std::vector<DocumentScript> window_scripts;
    // The backend's isolated-world channel: when present, the page's world
    // gets the relay script instead of the invoke script and never the key.
    std::optional<IsolatedChannel> isolated;
};

// The full, ordered list: channel, bootstrap, invoke, window metadata, main
// bridge, command-group parts, page API bundle (when asked), window scripts.
// Every entry is marked main_frame_only. With an isolated channel, the relay
// takes the invoke script's place and the isolated world's script, with the
// key, follows it.
std::vector<DocumentScript> build_script_list(const ScriptListInput& input);

// An isolated world's script template with `key` and `bridge_origin` filled
// in, as in the invoke script.
std::string render_isolated_script(std::string_view script_template, std::string_view key,
                                   std::string_view bridge_origin);

// The invoke script with `key` and `bridge_origin` built in as JSON string
// literals. build_script_list keeps the last rendering, so a process with one
// key renders it once.
std::string render_invoke_script(std::string_view key, std::string_view bridge_origin);

}  // namespace veloria::host
