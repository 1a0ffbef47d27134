/*
 * Compiles a label pattern to code points and matches whole labels against it. Creation walks
 * every bracket class once and rejects an unterminated one, and matching relies on that when it
 * finds class ends again without checking. Matching changes no member, so one glob can serve many
 * labels.
 */
#include "url/label_glob.hpp"

#include <vector>

#include "url/url_pattern_internal.hpp"

namespace veloria::url {
namespace {

// Index just past the bracket class starting at `open`, or npos when it is
// not terminated.
std::size_t class_end(std::u32string_view p, std::size_t open) {
    std::size_t i = open + 1;
    if (i < p.size() && (p[i] == '!' || p[i] == '^')) ++i;
    // So "[]" and "[!]" count as unterminated, while "[]a]" holds ']' and 'a'.
    if (i < p.size() && p[i] == ']') ++i;  // a leading ']' is literal
    while (i < p.size() && p[i] != ']') ++i;
    return i < p.size() ? i + 1 : std::u32string_view::npos;
}

bool class_matches(std::u32string_view cls, char32_t c) {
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
        char32_t lo = cls[i];
        if (lo == ']' && !first) break;
        first = false;
        // A '-' makes a range only with a character on both sides; in "a-" it is literal. A
        // reversed range such as "z-a" contains nothing.
        if (i + 2 < cls.size() && cls[i + 1] == '-') {
            char32_t hi = cls[i + 2];
            if (lo <= c && c <= hi) hit = true;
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
    std::u32string cps = pattern::to_code_points(pattern);
    for (std::size_t i = 0; i < cps.size(); ++i) {
        if (cps[i] == '[') {
            std::size_t end = class_end(cps, i);
            if (end == std::u32string_view::npos)
                return make_error("unterminated '[' in label pattern");
            // Jumps to the closing ']' so that a '[' inside the class is not taken for the start
            // of another.
            i = end - 1;
        }
    }
    return LabelGlob(std::string(pattern), std::move(cps));
}

bool LabelGlob::matches(std::string_view label) const {
    std::u32string_view p = code_points_;
    const std::u32string s = pattern::to_code_points(label);
    // Iterative matcher with single-star backtracking.
    std::size_t pi = 0, si = 0;
    // Only the latest star is remembered: whatever an earlier star could absorb, the later one can
    // absorb too, so going back further never helps.
    std::size_t star_p = std::u32string_view::npos, star_s = 0;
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
                // The length drops both brackets: "[abc]" at 0 has end 5, leaving 3 characters. A
                // miss falls through to the star retry below.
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
        if (star_p == std::u32string_view::npos) return false;
        // Lets the star take one more code point and retries the rest. For "a*c" against "abcc",
        // the star takes "b", then "bc", before the final 'c' ends both.
        pi = star_p + 1;
        si = ++star_s;
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    // Leftover stars match nothing, so "a*" accepts "a"; any other leftover means the label was
    // too short.
    return pi == p.size();
}

}  // namespace veloria::url
