# Third-party dependencies, all from Debian's packages.
find_package(Threads REQUIRED)
if(CMAKE_CROSSCOMPILING)
  # nlohmann-json is header-only: expose only its own folder to the cross
  # compiler, never the build machine's /usr/include.
  find_path(VELORIA_NLOHMANN_DIR nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  set(_nlohmann_inc ${CMAKE_BINARY_DIR}/_deps/nlohmann-include)
  file(MAKE_DIRECTORY ${_nlohmann_inc})
  if(NOT EXISTS ${_nlohmann_inc}/nlohmann)
    file(CREATE_LINK ${VELORIA_NLOHMANN_DIR}/nlohmann ${_nlohmann_inc}/nlohmann SYMBOLIC)
  endif()
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${_nlohmann_inc})
else()
  find_package(nlohmann_json 3.10 REQUIRED)
endif()

if(VELORIA_BUILD_TESTS)
  if(CMAKE_CROSSCOMPILING)
    # Debian ships GoogleTest's source; build it with the cross toolchain.
    set(VELORIA_GTEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest source tree")
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
    add_subdirectory(${VELORIA_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/_deps/googletest EXCLUDE_FROM_ALL)
  else()
    find_package(GTest REQUIRED)
  endif()
  include(GoogleTest)
endif()

if(VELORIA_BUILD_BENCHMARKS AND NOT CMAKE_CROSSCOMPILING)
  find_package(benchmark REQUIRED)
endif()
