// The shared list of web platform test entries we do not pass.
#pragma once

#include <fstream>
#include <set>
#include <string>

// "<file>: <case name>" of every entry in known_failures.txt; text after '#'
// is the reason.
inline const std::set<std::string>& known_failures() {
    static const std::set<std::string> entries = [] {
        std::set<std::string> out;
        std::ifstream in(VELORIA_KNOWN_FAILURES);
        std::string line;
        while (std::getline(in, line)) {
            if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
            while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.pop_back();
            if (!line.empty()) out.insert(line);
        }
        return out;
    }();
    return entries;
}
