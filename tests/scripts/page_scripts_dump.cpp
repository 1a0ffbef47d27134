// Prints the host's script list for a JSON input, so the page-script tests
// can run exactly what the C++ side registers.
//   page_scripts_dump '{"key": "...", "bridge_origin": "...", ...}'
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "host/scripts/page_scripts.hpp"
#include "main/scripts/hotkey_script.hpp"

// Fills a ScriptListInput from the JSON argument, builds the list and prints it as a JSON array in
// list order. Bad input or a missing channel script ends with status 2 and a message on stderr, so
// stdout carries nothing but a complete list.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: page_scripts_dump <input as JSON>\n";
        return 2;
    }
    // With exceptions turned off, a syntax error gives a discarded value. Other JSON types must be
    // refused too, because value() below throws on anything but an object.
    const auto input_json = nlohmann::json::parse(argv[1], nullptr, false);
    if (input_json.is_discarded() || !input_json.is_object()) {
        std::cerr << "page_scripts_dump: the input is not a JSON object\n";
        return 2;
    }
    veloria::host::ScriptListInput input;
    input.key = input_json.value("key", "");
    input.bridge_origin = input_json.value("bridge_origin", "");
    // The WebView2 backend's channel object, read where the backend keeps it.
    std::ifstream channel(VELORIA_SOURCE_DIR "/src/host/windows/webview2/webview2_channel.js", std::ios::binary);
    std::ostringstream channel_text;
    channel_text << channel.rdbuf();
    // A file that cannot be opened shows in the stream state, an empty one only in the text, so
    // both are tested.
    if (!channel || channel_text.str().empty()) {
        std::cerr << "page_scripts_dump: the WebView2 channel script is missing\n";
        return 2;
    }
    input.channel_script = channel_text.str();
    input.window_label = input_json.value("window_label", "");
    input.webview_label = input_json.value("webview_label", "");
    input.freeze_prototype = input_json.value("freeze_prototype", false);
    input.global_page_api = input_json.value("global_page_api", true);
    input.window_scripts = {
        {std::string(veloria::main::fullscreen_hotkey_script()), true}};

    nlohmann::json out = nlohmann::json::array();
    for (const auto& script : veloria::host::build_script_list(input)) {
        out.push_back({{"source", script.source}, {"main_frame_only", script.main_frame_only}});
    }
    // dump() without an indent escapes line breaks inside the sources, so the whole list is one
    // line.
    std::cout << out.dump() << '\n';
    return 0;
}
