# The Windows client: a console-subsystem x86-64 program on the Win32 backend,
# with its version block, icon group and manifest.
add_subdirectory(${CMAKE_SOURCE_DIR}/resources ${CMAKE_BINARY_DIR}/resources)

add_executable(veloria main_windows.cpp $<TARGET_OBJECTS:veloria_resources>)
target_link_libraries(veloria PRIVATE veloria_startup veloria_host_windows)
if(TARGET veloria_webview2)
  target_link_libraries(veloria PRIVATE veloria_webview2)
endif()
# Main thread stack: 2 MiB reserved, 4 KiB committed (ld takes "reserve,commit").
target_link_options(veloria PRIVATE -mconsole "SHELL:-Xlinker --stack=0x200000,0x1000")
# Shipped without a symbol table: a fatal report's stack lines name module
# offsets, which the link map beside the executable resolves.
target_link_options(veloria PRIVATE "$<$<CONFIG:Release,MinSizeRel>:-s>"
  "LINKER:-Map=$<TARGET_FILE_DIR:veloria>/veloria.map")
# Optimised for size as a whole program: some 18% smaller than linking the
# objects' own code. One partition, because MinGW-w64 GCC 12 stops with an
# internal error (binds_to_current_def_p) when it splits this program into
# several. The optimised code keeps a section per function so that the map
# still names every function a stack line can point into.
target_link_options(veloria PRIVATE
  "$<$<CONFIG:Release,MinSizeRel>:-flto;-flto-partition=none;-Os;-ffunction-sections;-fdata-sections>")
