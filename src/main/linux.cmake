# The Linux client: the GTK 3 + WebKitGTK backend under the common start-up.
add_executable(veloria main_linux.cpp)
target_link_libraries(veloria PRIVATE veloria_startup veloria_host_gtk)
