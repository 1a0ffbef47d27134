# Turns every file under DIST_DIR into an entry of a generated C++ source.
# Run with `cmake -P`; inputs:
#   DIST_DIR       folder of the built-in files
#   STAGE_DIR      build-tree folder for the substituted (and compressed) copies
#   OUTPUT         the .cpp to write
#   GAME_PAGE_URL  replaces @VELORIA_GAME_PAGE_URL@ in text files
#   BROTLI         path of the brotli tool; empty stores the files as they are
cmake_minimum_required(VERSION 3.25)

foreach(var DIST_DIR STAGE_DIR OUTPUT GAME_PAGE_URL)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "embed_assets: ${var} is not set")
  endif()
endforeach()

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${DIST_DIR}" "${DIST_DIR}/*")
list(SORT files)
if(NOT files)
  message(FATAL_ERROR "embed_assets: ${DIST_DIR} holds no files")
endif()

set(text_extensions ".html" ".htm" ".js" ".mjs" ".css" ".json" ".svg" ".txt")
set(arrays "")
set(entries "")
set(index 0)
foreach(rel IN LISTS files)
  set(src "${DIST_DIR}/${rel}")
  set(staged "${STAGE_DIR}/${rel}")
  get_filename_component(staged_dir "${staged}" DIRECTORY)
  file(MAKE_DIRECTORY "${staged_dir}")

  string(REGEX MATCH "\\.[^./]*$" ext "${rel}")
  string(TOLOWER "${ext}" ext)
  if(ext IN_LIST text_extensions)
    file(READ "${src}" content)
    string(REPLACE "@VELORIA_GAME_PAGE_URL@" "${GAME_PAGE_URL}" content "${content}")
    file(WRITE "${staged}" "${content}")
  else()
    file(COPY_FILE "${src}" "${staged}")
  endif()

  set(stored "${staged}")
  set(is_brotli false)
  if(BROTLI)
    set(stored "${staged}.br")
    execute_process(COMMAND "${BROTLI}" --best --force --no-copy-stat -o "${stored}" "${staged}"
                    RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "embed_assets: brotli failed on ${rel}: ${err}")
    endif()
    set(is_brotli true)
  endif()

  file(READ "${stored}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  if(hex_length EQUAL 0)
    # An empty file still needs a valid array.
    set(bytes "0x00")
    set(size 0)
  else()
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    math(EXPR size "${hex_length} / 2")
  endif()

  string(REPLACE "\\" "\\\\" key "/${rel}")
  string(REPLACE "\"" "\\\"" key "${key}")
  string(APPEND arrays "// /${rel}\nconst std::uint8_t kData${index}[] = {\n    ${bytes}\n};\n\n")
  string(APPEND entries "    {\"${key}\", {kData${index}, ${size}}, ${is_brotli}},\n")
  math(EXPR index "${index} + 1")
endforeach()

set(source "// Generated from dist/ by embed_assets.cmake; do not edit.
#include <cstdint>

#include \"definition/embedded_assets.hpp\"

namespace veloria::definition {
namespace {

${arrays}const AssetEntry kEntries[] = {
${entries}};

}  // namespace

std::span<const AssetEntry> embedded_assets() { return kEntries; }

}  // namespace veloria::definition
")
file(WRITE "${OUTPUT}" "${source}")
