// Glob matching for window labels: `*`, `?` and bracket classes (with `!` or
// `^` negation and ranges), always against the whole label. Labels may hold
// Unicode letters, so `?` and classes work on code points, not bytes.
#pragma once

#include <string>
#include <string_view>

#include "support/result.hpp"

namespace veloria::url {

class LabelGlob {
public:
    // Fails for a malformed pattern (an unterminated bracket class).
    static Result<LabelGlob> create(std::string_view pattern);
    bool matches(std::string_view label) const;
    const std::string& pattern() const { return pattern_; }

private:
    LabelGlob(std::string pattern, std::u32string code_points)
        : pattern_(std::move(pattern)), code_points_(std::move(code_points)) {}
    std::string pattern_;
    std::u32string code_points_;
};

}  // namespace veloria::url
