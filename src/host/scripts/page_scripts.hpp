// The host's document-start scripts, in the order every web view registers
// them, and the WebView2 channel object.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/backend.hpp"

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
};

// The full, ordered list: channel, bootstrap, invoke, window metadata, main
// bridge, command-group parts, page API bundle (when asked), window scripts.
// Every entry is marked main_frame_only.
std::vector<DocumentScript> build_script_list(const ScriptListInput& input);

// The invoke script with `key` and `bridge_origin` built in as JSON string
// literals. build_script_list keeps the last rendering, so a process with one
// key renders it once.
std::string render_invoke_script(std::string_view key, std::string_view bridge_origin);

// The WebView2 channel object: window.ipc, frozen, forwarding to the
// web-message channel.
std::string_view webview2_channel_script();

// `text` as a JSON string literal that is also safe inside HTML script text
// ("<" escaped) and in older JS engines (U+2028/U+2029 escaped).
std::string script_string_literal(std::string_view text);

}  // namespace veloria::host
