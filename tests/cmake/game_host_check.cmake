# Which VELORIA_GAME_HOST values configuring accepts: run with cmake -P.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/GameHost.cmake)

set(accepted
  "veloria.example" "play.veloria.example" "localhost" "xn--bcher-kva.example" "a-b.c0.example"
  "0day.example")
set(refused
  "" "*" "*.veloria.example" "veloria.example/*" "veloria.example:443" "https://veloria.example"
  "Veloria.example" "veloria.example." ".veloria.example" "-veloria.example" "veloria-.example"
  "vel oria.example" "veloria..example" "127.0.0.1" "veloria.example.123" "{veloria,evil}.example"
  "veloria.example?x" "veloria.example#" "(.*)" "veloria.exam\\ple" "bücher.example")
string(REPEAT "a" 64 long_label)
list(APPEND refused "${long_label}.example")

set(failures 0)
foreach(value IN LISTS accepted)
  veloria_game_host_error("${value}" reason)
  if(reason)
    message(SEND_ERROR "refused `${value}`: ${reason}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
foreach(value IN LISTS refused)
  veloria_game_host_error("${value}" reason)
  if(NOT reason)
    message(SEND_ERROR "accepted `${value}`")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
# An empty value never reaches the loop (CMake drops empty list items).
veloria_game_host_error("" reason)
if(NOT reason)
  message(SEND_ERROR "accepted an empty host")
  math(EXPR failures "${failures} + 1")
endif()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} game host case(s) wrong")
endif()
