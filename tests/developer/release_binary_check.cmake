# A client built without VELORIA_DEVELOPER_BUILD holds nothing of it: it
# cannot read the start-page variable, whose name is nowhere in the file,
# and it carries the release answer of the developer-tools command (which
# also shows that the scan reads the file's texts).
#   cmake -DBINARY=<client executable> -P release_binary_check.cmake
if(NOT EXISTS "${BINARY}")
  message(FATAL_ERROR "no client executable at ${BINARY}")
endif()
file(STRINGS "${BINARY}" developer REGEX "VELORIA_DEV_URL")
file(STRINGS "${BINARY}" release REGEX "developer tools are turned off in this program")
if(developer)
  message(FATAL_ERROR "${BINARY} holds developer-build texts: ${developer}")
endif()
if(NOT release)
  message(FATAL_ERROR "${BINARY}: the release answer of internal_toggle_devtools is missing")
endif()
message(STATUS "${BINARY}: no developer-build text, the release devtools answer present")
