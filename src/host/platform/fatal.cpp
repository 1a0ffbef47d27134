/*
 * Builds the whole report as one string, writes it to standard error and then ends the process.
 * The environment decides whether a hint or a call stack follows the message.
 */
#include "host/platform/fatal.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/platform/platform_thread.hpp"

namespace veloria::host {
namespace {

// Only the exact values "1" and "full" count, and both do the same; unset, empty or "true" leaves
// the hint in place.
bool backtrace_requested() {
    const char* value = std::getenv(kBacktraceVariable);
    return value != nullptr && (std::strcmp(value, "1") == 0 || std::strcmp(value, "full") == 0);
}

}  // namespace

std::string fatal_report_head(std::string_view thread_name, std::uint64_t thread_id,
                              std::string_view message, const SourceLocation& where) {
    std::string text = "\nfatal error in thread '";
    text += thread_name.empty() ? std::string_view("<unnamed>") : thread_name;
    text += "' (id ";
    text += std::to_string(thread_id);
    text += ") at ";
    text += where.file_name();
    text += ':';
    text += std::to_string(where.line());
    text += ':';
    text += std::to_string(where.column());
    text += ":\n";
    text += message;
    text += '\n';
    return text;
}

void fatal(std::string_view message, SourceLocation where) {
    std::string text =
        fatal_report_head(current_thread_name(), current_thread_id(), message, where);
    const bool trace = backtrace_requested();
    if (!trace) {
        text += "hint: set the environment variable ";
        text += kBacktraceVariable;
        text += "=1 to print a call-stack trace\n";
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
    // Flushed before the trace, which may bypass the stdio buffer, so that the message comes
    // first, and before the process ends without clean-up.
    std::fflush(stderr);
    if (trace) write_backtrace_to_stderr();
    platform_fail_fast();
}

}  // namespace veloria::host
