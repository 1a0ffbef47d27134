// The few thread and process services the core needs from the operating
// system. One implementation per platform: platform_thread_posix.cpp here,
// the Win32 one under windows/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace veloria::host {

// Ends the process at once: no unwinding, no destructors, no atexit handlers.
[[noreturn]] void platform_fail_fast();

// The calling thread's name as last set through set_current_thread_name (or
// the name the OS reports); empty when the thread has none.
std::string current_thread_name();

// The calling thread's id as the operating system numbers it.
std::uint64_t current_thread_id();

// Names the calling thread, for the OS (debuggers, task managers) and for
// fatal reports. Best effort: an OS that refuses the name changes nothing.
void set_current_thread_name(std::string_view name);

// Runs `fn` on a new thread named `name` whose stack is a reservation of
// `stack_reservation` bytes, and waits for it without a time limit. The error
// carries the OS error in debug form when the thread cannot be started.
Result<void> run_on_thread_with_stack(std::size_t stack_reservation, std::string_view name,
                                      std::function<void()> fn);

// Writes the calling thread's call stack to standard error, one frame a line.
void write_backtrace_to_stderr();

}  // namespace veloria::host
