# Writes the ID_Start / ID_Continue range tables used for group names as C++.
# cmake -DINPUT=<DerivedCoreProperties.txt> -DOUTPUT=<file.cpp> -P url_pattern_name_chars_gen.cmake
function(ranges_of property out_var)
  file(STRINGS "${INPUT}" lines REGEX "^[0-9A-F.]+ +; ${property} ")
  set(ranges "")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "^([0-9A-F]+)(\\.\\.([0-9A-F]+))?" _ "${line}")
    set(lo "${CMAKE_MATCH_1}")
    set(hi "${CMAKE_MATCH_3}")
    if(hi STREQUAL "")
      set(hi "${lo}")
    endif()
    # Zero-padded hex sorts like the numbers it spells.
    string(LENGTH "${lo}" n)
    math(EXPR pad "6 - ${n}")
    string(REPEAT "0" ${pad} zeros)
    list(APPEND ranges "${zeros}${lo}:${hi}")
  endforeach()
  list(LENGTH ranges count)
  if(count LESS 100)
    message(FATAL_ERROR "${INPUT}: only ${count} ${property} ranges found")
  endif()
  list(SORT ranges)
  set(body "")
  foreach(r IN LISTS ranges)
    string(REPLACE ":" ", 0x" pair "${r}")
    string(APPEND body "    {0x${pair}},\n")
  endforeach()
  set(${out_var} "${body}" PARENT_SCOPE)
endfunction()

ranges_of(ID_Start start_body)
ranges_of(ID_Continue continue_body)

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
