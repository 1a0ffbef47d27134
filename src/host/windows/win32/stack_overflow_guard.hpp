// Reports a stack overflow on any thread before the process ends with
// STATUS_STACK_OVERFLOW (0xC00000FD).
#pragma once

namespace veloria::host::win32 {

// Bytes of each guarded thread's stack kept back for the report.
inline constexpr unsigned long kStackOverflowReserve = 20480;

// Installs the process-wide handler (once) and reserves the calling thread's
// report space. Call on the main thread at start and on every thread we start.
void arm_stack_overflow_guard();

}  // namespace veloria::host::win32
