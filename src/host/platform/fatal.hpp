// The report for unrecoverable errors: standard error, then fail-fast.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/source_location.hpp"

namespace veloria::host {

// Environment variable that swaps the report's hint for a call-stack trace.
inline constexpr const char* kBacktraceVariable = "VELORIA_BACKTRACE";

// The report text without the trace or hint: a line feed, a header naming the
// thread, its id and `where`, then `message` on its own line.
std::string fatal_report_head(std::string_view thread_name, std::uint64_t thread_id,
                              std::string_view message, const SourceLocation& where);

// Writes the report to standard error and ends the process at once through
// platform_fail_fast: no unwinding, no clean-up.
[[noreturn]] void fatal(std::string_view message,
                        SourceLocation where = SourceLocation::current());

}  // namespace veloria::host
