// Helper for url_pattern_regexp_vs_node.js: translates regexp bodies the way
// URL patterns do and reports, per input, whether the automaton matches the
// whole input and how long the match is.
//
// stdin, per case: "i <body>" or "n <body>" (ignore case or not), then one
// input per line, then a line ".". stdout, one line per case: "ERR <why>" or
// "OK" followed by, per input, "-" (no match) or the match length.
#include <iostream>
#include <string>
#include <vector>

#include "url/url_pattern_internal.hpp"

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.size() < 2) return 2;
        const bool ignore_case = line[0] == 'i';
        const std::string body = line.substr(2);
        std::vector<std::string> inputs;
        for (std::string input; std::getline(std::cin, input) && input != ".";) inputs.push_back(input);
        auto translated = veloria::url::pattern::translate_regexp(body, ignore_case);
        if (!translated) {
            std::cout << "ERR " << translated.error().message << "\n";
            continue;
        }
        auto automaton = veloria::url::pattern::Automaton::compile("(" + translated->body + ")", {1});
        if (!automaton) {
            std::cout << "ERR " << automaton.error().message << "\n";
            continue;
        }
        std::string out = "OK";
        for (const auto& input : inputs) {
            auto spans = automaton->match(input);
            out += spans ? " " + std::to_string((*spans)[0]->second - (*spans)[0]->first) : " -";
        }
        std::cout << out << "\n";
    }
    return 0;
}
