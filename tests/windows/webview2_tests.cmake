# Tests of the WebView2 host, run under Wine. The host talks to our stand-in
# runtime, built here as WebView2Loader.dll beside the test executables; the
# shipped executable never sees it.
include(${CMAKE_SOURCE_DIR}/src/host/windows/webview2/webview2.cmake)

set(VELORIA_ABI_JSON "${CMAKE_CURRENT_LIST_DIR}/webview2_abi.json")

# nlohmann-json is header-only, but its include folder is the build machine's
# /usr/include, whose C headers must not reach the cross compiler: expose only
# its own folder.
get_target_property(_json_dirs nlohmann_json::nlohmann_json INTERFACE_INCLUDE_DIRECTORIES)
list(GET _json_dirs 0 _json_dir)
set(VELORIA_WV2_JSON_INCLUDE ${CMAKE_BINARY_DIR}/webview2/json-include)
file(MAKE_DIRECTORY ${VELORIA_WV2_JSON_INCLUDE})
file(CREATE_LINK ${_json_dir}/nlohmann ${VELORIA_WV2_JSON_INCLUDE}/nlohmann SYMBOLIC)

veloria_add_gtest(webview2_abi_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/webview2_abi_test.cpp
                  LIBS veloria_support)
target_include_directories(webview2_abi_test SYSTEM PRIVATE ${VELORIA_WV2_JSON_INCLUDE})
# Wine sees the build machine's files under drive Z:.
target_compile_definitions(webview2_abi_test PRIVATE VELORIA_ABI_JSON="Z:${VELORIA_ABI_JSON}")
target_include_directories(webview2_abi_test PRIVATE ${CMAKE_SOURCE_DIR}/src)

# The stand-in runtime: a WebView2Loader.dll of our own beside the tests.
add_library(veloria_standin_runtime SHARED
  ${CMAKE_CURRENT_LIST_DIR}/stand_in_runtime/stand_in_exports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stand_in_runtime/stand_in_web_resources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stand_in_runtime/stand_in_event_args.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stand_in_runtime/stand_in_settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stand_in_runtime/stand_in_webview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stand_in_runtime/stand_in_frames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stand_in_runtime/stand_in_drop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stand_in_runtime/stand_in_controller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stand_in_runtime/stand_in_environment.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stand_in_runtime/stand_in_support.cpp
  ${CMAKE_SOURCE_DIR}/src/host/windows/win32/wide_text.cpp)
set_target_properties(veloria_standin_runtime PROPERTIES
  PREFIX "" OUTPUT_NAME WebView2Loader
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
  ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/standin)
target_compile_definitions(veloria_standin_runtime PRIVATE VELORIA_STANDIN_BUILD)
target_include_directories(veloria_standin_runtime PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_include_directories(veloria_standin_runtime SYSTEM PRIVATE ${VELORIA_WV2_JSON_INCLUDE})
target_link_libraries(veloria_standin_runtime PRIVATE ole32 shell32 shlwapi user32)

# The host against the stand-in: journal of a normal start, the page's side,
# window messages and drops.
veloria_add_gtest(webview2_host_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/webview2_host_creation_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/webview2_host_messages_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/webview2_host_scheme_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/webview2_host_navigation_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/webview2_host_window_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/webview2_host_drop_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/webview2_host_runtime_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/webview2_host_lifecycle_test.cpp
  LIBS veloria_webview2 veloria_standin_runtime ole32 shell32)
target_include_directories(webview2_host_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/stand_in_runtime)
target_include_directories(webview2_host_test SYSTEM PRIVATE ${VELORIA_WV2_JSON_INCLUDE})
add_dependencies(webview2_host_test veloria_standin_runtime)
target_compile_definitions(webview2_host_test PRIVATE
  VELORIA_WEBVIEW2_CHANNEL_JS="Z:${CMAKE_SOURCE_DIR}/src/host/windows/webview2/webview2_channel.js")

# The shipped executable with the stand-in reporting no runtime.
if(TARGET veloria)
  veloria_add_gtest(webview2_process_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/webview2_process_test.cpp)
  target_compile_definitions(webview2_process_test PRIVATE
    VELORIA_EXE="Z:$<TARGET_FILE:veloria>" VELORIA_STANDIN_DLL="Z:$<TARGET_FILE:veloria_standin_runtime>")
  add_dependencies(webview2_process_test veloria veloria_standin_runtime)
endif()

# The real core behind the host, on the stand-in runtime.
if(TARGET veloria_startup)
  veloria_add_gtest(webview2_core_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/webview2_core_test.cpp
                    LIBS veloria_startup veloria_webview2 veloria_standin_runtime)
  target_include_directories(webview2_core_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/stand_in_runtime)
  target_include_directories(webview2_core_test SYSTEM PRIVATE ${VELORIA_WV2_JSON_INCLUDE})
  add_dependencies(webview2_core_test veloria_standin_runtime)
endif()

# Renderer crashes and unreachable hosts, raised by the stand-in runtime.
if(TARGET veloria_startup)
  veloria_add_gtest(webview2_recovery_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/webview2_recovery_test.cpp
                    LIBS veloria_startup veloria_webview2 veloria_standin_runtime)
  target_include_directories(webview2_recovery_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/stand_in_runtime)
  target_include_directories(webview2_recovery_test SYSTEM PRIVATE ${VELORIA_WV2_JSON_INCLUDE})
  add_dependencies(webview2_recovery_test veloria_standin_runtime)
endif()
# A page's menu on the stand-in runtime: picks and accelerators reach its event.
if(TARGET veloria_startup)
  veloria_add_gtest(webview2_menu_event_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/webview2_menu_event_test.cpp
                    LIBS veloria_startup veloria_webview2 veloria_standin_runtime)
  target_include_directories(webview2_menu_event_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/stand_in_runtime)
  target_include_directories(webview2_menu_event_test SYSTEM PRIVATE ${VELORIA_WV2_JSON_INCLUDE})
  add_dependencies(webview2_menu_event_test veloria_standin_runtime)
endif()
