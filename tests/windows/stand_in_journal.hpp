// Reading the stand-in runtime's journal from a whole-client test: its lines,
// the scripts the host ran in the page, and the key the host gave the page.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "stand_in_control.h"

namespace veloria::testing {

inline std::vector<std::pair<std::string, nlohmann::json>> journal_lines() {
    std::vector<std::pair<std::string, nlohmann::json>> lines;
    std::istringstream in(standin_journal());
    std::string line;
    while (std::getline(in, line)) {
        const auto space = line.find(' ');
        lines.emplace_back(line.substr(0, space), nlohmann::json::parse(line.substr(space + 1)));
    }
    return lines;
}

inline std::vector<std::string> executed_scripts() {
    std::vector<std::string> scripts;
    for (const auto& [call, args] : journal_lines())
        if (call == "WebView.ExecuteScript") scripts.push_back(args[0].get<std::string>());
    return scripts;
}

// The events the host delivered to the page, one per delivery script run:
// {event, listeners: [[handler, id], ...], payload}.
inline std::vector<nlohmann::json> delivered_events() {
    const std::string prefix = "window.__veloriaShellCore.deliverEvent(";
    std::vector<nlohmann::json> events;
    for (const auto& script : executed_scripts()) {
        if (script.rfind(prefix, 0) != 0 || script.back() != ')') continue;
        events.push_back(nlohmann::json::parse(script.substr(prefix.size(), script.size() - prefix.size() - 1)));
    }
    return events;
}

// Whether `delivery` (from delivered_events) calls the page handler `handler`.
inline bool delivers_to(const nlohmann::json& delivery, std::uint64_t handler) {
    for (const auto& listener : delivery["listeners"])
        if (listener[0] == handler) return true;
    return false;
}

// The key the host built into its invoke script, as the page would have it.
inline std::string key_from_scripts() {
    for (const auto& [call, args] : journal_lines()) {
        if (call != "WebView.AddScriptToExecuteOnDocumentCreated") continue;
        const std::string script = args[0].get<std::string>();
        const auto at = script.find("const key = ");
        if (at == std::string::npos) continue;
        const auto end = script.find(';', at);
        return nlohmann::json::parse(script.substr(at + 12, end - at - 12)).get<std::string>();
    }
    return {};
}

}  // namespace veloria::testing
