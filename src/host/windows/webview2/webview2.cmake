# The WebView2 host: our own COM declarations, the loader import library made
# from our module-definition file, the web view that fills a window and its
# page-side channel script. Included once by whoever builds the Windows
# backend (and by its tests).
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/../../../../cmake/EmbedScripts.cmake)

set(VELORIA_WEBVIEW2_DIR ${CMAKE_CURRENT_LIST_DIR})
set(VELORIA_WEBVIEW2_IMPORT_LIB ${CMAKE_BINARY_DIR}/webview2/libWebView2Loader.a)

add_custom_command(
  OUTPUT ${VELORIA_WEBVIEW2_IMPORT_LIB}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/webview2
  COMMAND ${CMAKE_DLLTOOL} --input-def ${VELORIA_WEBVIEW2_DIR}/WebView2Loader.def
          --dllname WebView2Loader.dll --output-lib ${VELORIA_WEBVIEW2_IMPORT_LIB}
  DEPENDS ${VELORIA_WEBVIEW2_DIR}/WebView2Loader.def
  COMMENT "Import library for WebView2Loader.dll"
  VERBATIM)
add_custom_target(veloria_webview2_import_lib DEPENDS ${VELORIA_WEBVIEW2_IMPORT_LIB})

add_library(veloria_webview2_loader INTERFACE)
add_dependencies(veloria_webview2_loader veloria_webview2_import_lib)
target_link_libraries(veloria_webview2_loader INTERFACE ${VELORIA_WEBVIEW2_IMPORT_LIB})

add_library(veloria_webview2 STATIC
  ${VELORIA_WEBVIEW2_DIR}/webview2_environment.cpp
  ${VELORIA_WEBVIEW2_DIR}/webview2_error.cpp
  ${VELORIA_WEBVIEW2_DIR}/webview2_provider.cpp
  ${VELORIA_WEBVIEW2_DIR}/webview2_runtime.cpp
  ${VELORIA_WEBVIEW2_DIR}/webview2_scheme.cpp
  ${VELORIA_WEBVIEW2_DIR}/webview2_unresponsive.cpp
  ${VELORIA_WEBVIEW2_DIR}/webview2_view.cpp
  ${VELORIA_WEBVIEW2_DIR}/webview2_view_creation.cpp
  ${VELORIA_WEBVIEW2_DIR}/webview2_view_events.cpp
  ${VELORIA_WEBVIEW2_DIR}/webview2_view_frames.cpp
  ${VELORIA_WEBVIEW2_DIR}/webview2_view_messages.cpp
  ${VELORIA_WEBVIEW2_DIR}/webview2_wait.cpp)
veloria_embed_scripts(veloria_webview2
  NAMESPACE veloria::host::wv2::scripts
  OUTPUT_NAME webview2_script_sources.cpp
  SCRIPTS channel ${VELORIA_WEBVIEW2_DIR}/webview2_channel.js
          drop ${VELORIA_WEBVIEW2_DIR}/webview2_drop.js)
add_dependencies(veloria_webview2 veloria_webview2_import_lib)
target_link_libraries(veloria_webview2
  PUBLIC veloria_support veloria_webview2_loader veloria_host_windows
  PRIVATE nlohmann_json::nlohmann_json ole32 shell32 shlwapi comctl32 user32 advapi32 uuid)
