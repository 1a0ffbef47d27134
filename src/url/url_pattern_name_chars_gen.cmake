# Writes the ID_Start / ID_Continue range tables used for group names as C++.
# cmake -DINPUT=<DerivedCoreProperties.txt> -DOUTPUT=<file.cpp> -P url_pattern_name_chars_gen.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/UnicodeRanges.cmake)
unicode_ranges(start_body "${INPUT}" "ID_Start " "ID_Start")
unicode_ranges(continue_body "${INPUT}" "ID_Continue " "ID_Continue")

file(WRITE "${OUTPUT}.tmp" "// Generated from ${INPUT}; do not edit.
#include \"url/url_pattern_internal.hpp\"

#include <algorithm>
#include <iterator>

namespace veloria::url::pattern {
namespace {

struct Range {
    char32_t first;
    char32_t last;
};

constexpr Range kIdStart[] = {
${start_body}};

constexpr Range kIdContinue[] = {
${continue_body}};

template <std::size_t N>
bool in_ranges(const Range (&table)[N], char32_t c) {
    auto it = std::upper_bound(std::begin(table), std::end(table), c,
                               [](char32_t value, const Range& r) { return value < r.first; });
    return it != std::begin(table) && c <= std::prev(it)->last;
}

}  // namespace

bool is_id_start(char32_t c) { return in_ranges(kIdStart, c); }
bool is_id_continue(char32_t c) { return in_ranges(kIdContinue, c); }

}  // namespace veloria::url::pattern
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
