// Semantic versions after Semantic Versioning 2.0.0 (semver.org).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.hpp"

namespace veloria::definition {

struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre_release;  // dot-separated identifiers after "-"
    std::vector<std::string> build;        // dot-separated identifiers after "+"

    // The canonical text; parsing it gives back an equal value.
    std::string to_string() const;

    friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

// Strict: "major.minor.patch[-pre][+build]", no leading zeros in numbers or
// numeric pre-release identifiers, no empty identifiers, no surrounding text.
Result<SemanticVersion> parse_semantic_version(std::string_view text);

}  // namespace veloria::definition
