#include "url/label_glob.hpp"

#include <vector>

namespace veloria::url {
namespace {

// Index just past the bracket class starting at `open`, or npos when it is
// not terminated.
std::size_t class_end(std::string_view p, std::size_t open) {
    std::size_t i = open + 1;
    if (i < p.size() && (p[i] == '!' || p[i] == '^')) ++i;
    if (i < p.size() && p[i] == ']') ++i;  // a leading ']' is literal
    while (i < p.size() && p[i] != ']') ++i;
    return i < p.size() ? i + 1 : std::string_view::npos;
}

bool class_matches(std::string_view cls, char c) {
    // cls is the text between '[' and ']'.
    bool negate = false;
    std::size_t i = 0;
    if (i < cls.size() && (cls[i] == '!' || cls[i] == '^')) {
        negate = true;
        ++i;
    }
    bool hit = false;
    bool first = true;
    while (i < cls.size()) {
        char lo = cls[i];
        if (lo == ']' && !first) break;
        first = false;
        if (i + 2 < cls.size() && cls[i + 1] == '-') {
            char hi = cls[i + 2];
            if (static_cast<unsigned char>(lo) <= static_cast<unsigned char>(c) &&
                static_cast<unsigned char>(c) <= static_cast<unsigned char>(hi))
                hit = true;
            i += 3;
        } else {
            if (lo == c) hit = true;
            ++i;
        }
    }
    return hit != negate;
}

}  // namespace

Result<LabelGlob> LabelGlob::create(std::string_view pattern) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '[') {
            std::size_t end = class_end(pattern, i);
            if (end == std::string_view::npos) return make_error("unterminated '[' in label pattern");
            i = end - 1;
        }
    }
    return LabelGlob(std::string(pattern));
}

bool LabelGlob::matches(std::string_view s) const {
    std::string_view p = pattern_;
    // Iterative matcher with single-star backtracking.
    std::size_t pi = 0, si = 0;
    std::size_t star_p = std::string_view::npos, star_s = 0;
    while (si < s.size()) {
        if (pi < p.size() && p[pi] == '*') {
            star_p = pi++;
            star_s = si;
            continue;
        }
        if (pi < p.size()) {
            if (p[pi] == '?') {
                ++pi;
                ++si;
                continue;
            }
            if (p[pi] == '[') {
                std::size_t end = class_end(p, pi);
                if (class_matches(p.substr(pi + 1, end - pi - 2), s[si])) {
                    pi = end;
                    ++si;
                    continue;
                }
            } else if (p[pi] == s[si]) {
                ++pi;
                ++si;
                continue;
            }
        }
        if (star_p == std::string_view::npos) return false;
        pi = star_p + 1;
        si = ++star_s;
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    return pi == p.size();
}

}  // namespace veloria::url
