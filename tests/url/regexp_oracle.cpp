// Helper for url_pattern_regexp_vs_node.js: translates regexp bodies the way
// URL patterns do and reports, per input, whether std::regex matches the
// whole input and how long the match is.
//
// stdin, per case: "i <body>" or "n <body>" (ignore case or not), then one
// input per line, then a line ".". stdout, one line per case: "ERR <why>" or
// "OK" followed by, per input, "-" (no match) or the match length.
#include <iostream>
#include <regex>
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
        std::regex re;
        try {
            re = veloria::url::pattern::compile_regexp("(" + translated->body + ")");
        } catch (const std::exception& e) {
            std::cout << "ERR std::regex: " << e.what() << "\n";
            continue;
        }
        std::string out = "OK";
        for (const auto& input : inputs) {
            std::smatch m;
            out += std::regex_match(input, m, re) ? " " + std::to_string(m[1].length()) : " -";
        }
        std::cout << out << "\n";
    }
    return 0;
}
