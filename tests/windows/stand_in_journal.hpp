// Reading the stand-in runtime's journal from a whole-client test: its lines,
// the scripts the host ran in the page, and the key the host gave the page.
#pragma once

#include <nlohmann/json.hpp>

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
