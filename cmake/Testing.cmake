# veloria_add_gtest(<name> SOURCES <files...> [LIBS <targets...>] [NO_DISCOVER])
# One executable per call; every GoogleTest case becomes its own CTest test.
function(veloria_add_gtest name)
  cmake_parse_arguments(ARG "NO_DISCOVER" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  if(ARG_NO_DISCOVER)
    add_test(NAME ${name} COMMAND ${name})
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
                         PROPERTIES ${ARG_PROPERTIES})
  endif()
endfunction()
