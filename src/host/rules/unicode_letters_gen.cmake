# Writes the L*/N* range table of unicode_letters.hpp as C++.
# cmake -DINPUT=<DerivedGeneralCategory.txt> -DOUTPUT=<file.cpp> -P unicode_letters_gen.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../cmake/UnicodeRanges.cmake)
unicode_ranges(body "${INPUT}" "[LN][a-z]" "letter/digit")

file(WRITE "${OUTPUT}.tmp" "// Generated from ${INPUT}; do not edit.
#include \"host/rules/unicode_letters.hpp\"

#include <algorithm>
#include <iterator>

namespace veloria::host {
namespace {

struct Range {
    char32_t first;
    char32_t last;
};

constexpr Range kRanges[] = {
${body}};

}  // namespace

bool is_unicode_letter_or_digit(char32_t c) {
    auto it = std::upper_bound(std::begin(kRanges), std::end(kRanges), c,
                               [](char32_t value, const Range& r) { return value < r.first; });
    return it != std::begin(kRanges) && c <= std::prev(it)->last;
}

}  // namespace veloria::host
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
