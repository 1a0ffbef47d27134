# Writes the L*/N* range table of unicode_letters.hpp as C++.
# cmake -DINPUT=<DerivedGeneralCategory.txt> -DOUTPUT=<file.cpp> -P unicode_letters_gen.cmake
file(STRINGS "${INPUT}" lines REGEX "^[0-9A-F.]+ +; [LN][a-z]")
set(ranges "")
foreach(line IN LISTS lines)
  string(REGEX MATCH "^([0-9A-F]+)(\\.\\.([0-9A-F]+))?" _ "${line}")
  set(lo "${CMAKE_MATCH_1}")
  set(hi "${CMAKE_MATCH_3}")
  if(hi STREQUAL "")
    set(hi "${lo}")
  endif()
  # Zero-padded upper-case hex sorts like the numbers it spells.
  string(LENGTH "${lo}" n)
  math(EXPR pad "6 - ${n}")
  string(REPEAT "0" ${pad} zeros)
  list(APPEND ranges "${zeros}${lo}:${hi}")
endforeach()
list(LENGTH ranges count)
if(count LESS 100)
  message(FATAL_ERROR "${INPUT}: only ${count} letter/digit ranges found")
endif()
list(SORT ranges)
set(body "")
foreach(r IN LISTS ranges)
  string(REPLACE ":" ", 0x" pair "${r}")
  string(APPEND body "    {0x${pair}},\n")
endforeach()
file(WRITE "${OUTPUT}.tmp" "// Generated from ${INPUT}; do not edit.
#include \"host/unicode_letters.hpp\"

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
