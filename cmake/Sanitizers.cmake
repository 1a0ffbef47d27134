# The `asan` preset: everything built by Clang with AddressSanitizer and
# UndefinedBehaviorSanitizer. Any report ends the program with a failure, so a
# test that trips one fails. The code also carries libFuzzer's coverage hooks,
# so the fuzz targets (fuzz/) link against the same libraries.
option(VELORIA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer (Clang only)" OFF)
if(NOT VELORIA_SANITIZE)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang" OR CMAKE_CXX_COMPILER_VERSION VERSION_LESS 15)
  message(FATAL_ERROR "VELORIA_SANITIZE needs clang 15 or newer (configure with the asan preset)")
endif()
add_compile_options(-fsanitize=address,undefined -fsanitize=fuzzer-no-link
                    -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
