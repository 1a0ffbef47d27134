# Embeds page-side .js files into a C++ source generated in the build tree.
#
#   veloria_embed_scripts(<target> NAMESPACE <ns> OUTPUT_NAME <file.cpp>
#                         SCRIPTS <function> <file.js> [<function> <file.js>...])
#
# For every pair the generated file defines `std::string_view <ns>::<function>()`
# returning the file's exact bytes; the target's own header declares them. The
# source is regenerated at build time whenever a listed .js file changes.
#
# This file is also the generator: run with `cmake -P` it reads the manifest
# written at configure time and writes the .cpp.

# Raw string delimiter; a script that contains the closing sequence is refused
# rather than silently cut short.
set(_veloria_embed_delimiter "veloria_js")

if(CMAKE_SCRIPT_MODE_FILE)
  include(${VELORIA_EMBED_MANIFEST})
  set(_out "// Generated from page-side .js files; do not edit.\n")
  string(APPEND _out "#include <string_view>\n\nnamespace ${VELORIA_EMBED_NAMESPACE} {\n")
  foreach(_function _file IN ZIP_LISTS VELORIA_EMBED_FUNCTIONS VELORIA_EMBED_FILES)
    file(READ "${_file}" _text)
    string(FIND "${_text}" ")${_veloria_embed_delimiter}\"" _clash)
    if(NOT _clash EQUAL -1)
      message(FATAL_ERROR "${_file} contains the sequence that ends the embedded literal")
    endif()
    string(APPEND _out
      "\nstd::string_view ${_function}() {\n"
      "    static constexpr char kText[] = R\"${_veloria_embed_delimiter}(${_text})${_veloria_embed_delimiter}\";\n"
      "    return {kText, sizeof(kText) - 1};\n"
      "}\n")
  endforeach()
  string(APPEND _out "\n}  // namespace ${VELORIA_EMBED_NAMESPACE}\n")
  file(WRITE "${VELORIA_EMBED_OUTPUT}" "${_out}")
  return()
endif()

set(_veloria_embed_generator "${CMAKE_CURRENT_LIST_FILE}")

function(veloria_embed_scripts target)
  cmake_parse_arguments(ARG "" "NAMESPACE;OUTPUT_NAME" "SCRIPTS" ${ARGN})
  if(NOT ARG_NAMESPACE OR NOT ARG_OUTPUT_NAME OR NOT ARG_SCRIPTS)
    message(FATAL_ERROR "veloria_embed_scripts: NAMESPACE, OUTPUT_NAME and SCRIPTS are required")
  endif()
  list(LENGTH ARG_SCRIPTS _count)
  math(EXPR _odd "${_count} % 2")
  if(_odd)
    message(FATAL_ERROR "veloria_embed_scripts: SCRIPTS takes <function> <file> pairs")
  endif()

  set(_functions)
  set(_files)
  set(_index 0)
  while(_index LESS _count)
    list(GET ARG_SCRIPTS ${_index} _function)
    math(EXPR _index "${_index} + 1")
    list(GET ARG_SCRIPTS ${_index} _file)
    math(EXPR _index "${_index} + 1")
    cmake_path(ABSOLUTE_PATH _file BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND _functions "${_function}")
    list(APPEND _files "${_file}")
  endwhile()

  set(_output "${CMAKE_CURRENT_BINARY_DIR}/${ARG_OUTPUT_NAME}")
  set(_manifest "${CMAKE_CURRENT_BINARY_DIR}/${ARG_OUTPUT_NAME}.manifest.cmake")
  # bracket arguments keep paths with quotes or semicolons intact
  set(_content "set(VELORIA_EMBED_NAMESPACE [==[${ARG_NAMESPACE}]==])\n")
  string(APPEND _content "set(VELORIA_EMBED_OUTPUT [==[${_output}]==])\n")
  string(APPEND _content "set(VELORIA_EMBED_FUNCTIONS [==[${_functions}]==])\n")
  string(APPEND _content "set(VELORIA_EMBED_FILES [==[${_files}]==])\n")
  # GENERATE rewrites only on change, so a reconfigure does not force a rebuild
  file(GENERATE OUTPUT "${_manifest}" CONTENT "${_content}")

  add_custom_command(
    OUTPUT "${_output}"
    COMMAND ${CMAKE_COMMAND} -DVELORIA_EMBED_MANIFEST=${_manifest} -P ${_veloria_embed_generator}
    DEPENDS ${_files} "${_manifest}" "${_veloria_embed_generator}"
    COMMENT "Embedding page scripts into ${ARG_OUTPUT_NAME}"
    VERBATIM)
  target_sources(${target} PRIVATE "${_output}")
endfunction()
