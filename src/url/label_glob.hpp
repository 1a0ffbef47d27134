// Glob matching for window labels: `*`, `?` and bracket classes, whole string.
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
    explicit LabelGlob(std::string pattern) : pattern_(std::move(pattern)) {}
    std::string pattern_;
};

}  // namespace veloria::url
