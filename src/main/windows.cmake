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
