// The regexp engine URL patterns ran on before their own automaton: the
// standard library's ECMAScript std::regex, run breadth-first so that its time
// stays polynomial. Kept here only as the reference of the differential fuzz
// target; the program does not link it.
#pragma once

#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veloria::fuzz {

struct ReferenceRegexp {
    std::regex regex;

    // Throws std::regex_error, as the old matcher's construction did.
    explicit ReferenceRegexp(const std::string& body) : regex(body, flags()) {}

    static std::regex::flag_type flags() {
        auto f = std::regex::ECMAScript | std::regex::optimize;
#if defined(__GLIBCXX__)
        f |= std::regex_constants::__polynomial;
#endif
        return f;
    }

    using Span = std::optional<std::pair<std::size_t, std::size_t>>;

    // The spans of `groups` when the whole input matches.
    std::optional<std::vector<Span>> match(std::string_view input, const std::vector<int>& groups) const {
        std::match_results<std::string_view::const_iterator> m;
        if (!std::regex_match(input.begin(), input.end(), m, regex)) return std::nullopt;
        std::vector<Span> spans;
        for (int g : groups) {
            const auto& sub = m[static_cast<std::size_t>(g)];
            if (sub.matched)
                spans.push_back(std::pair{static_cast<std::size_t>(sub.first - input.begin()),
                                          static_cast<std::size_t>(sub.second - input.begin())});
            else
                spans.push_back(std::nullopt);
        }
        return spans;
    }
};

}  // namespace veloria::fuzz
