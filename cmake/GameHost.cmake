# The game host becomes the permission table's origin patterns: anything but
# a plain DNS host name (a wildcard, a pattern fragment, a port, a path) would
# admit pages it was never meant to. Refused at configure time.
#
# veloria_game_host_error(<value> <out-var>): sets <out-var> to why the value
# is refused, or to "" when it is a plain host name.
function(veloria_game_host_error value out)
  string(LENGTH "${value}" length)
  set(label "[a-z0-9]([a-z0-9-]*[a-z0-9])?")
  if(length EQUAL 0)
    set(reason "it is empty")
  elseif(length GREATER 253)
    set(reason "it is longer than 253 characters")
  elseif(NOT value MATCHES "^${label}(\\.${label})*$")
    set(reason "it must be lower-case letters, digits and hyphens in dot-separated labels, with no hyphen at either end of a label")
  elseif(value MATCHES "(^|\\.)[0-9]+$")
    set(reason "its last label is all digits, as in an IP address")
  else()
    set(reason "")
    string(REPLACE "." ";" labels "${value}")
    foreach(part IN LISTS labels)
      string(LENGTH "${part}" part_length)
      if(part_length GREATER 63)
        set(reason "the label `${part}` is longer than 63 characters")
      endif()
    endforeach()
  endif()
  set(${out} "${reason}" PARENT_SCOPE)
endfunction()

function(veloria_check_game_host value)
  veloria_game_host_error("${value}" reason)
  if(reason)
    message(FATAL_ERROR "VELORIA_GAME_HOST `${value}` is not a plain DNS host name: ${reason}")
  endif()
endfunction()
