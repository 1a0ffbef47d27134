// POSIX (glibc) versions of the platform thread services.
#include "host/platform/platform_thread.hpp"

#include <execinfo.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>

namespace veloria::host {
namespace {

// Linux keeps at most 15 bytes of a thread name; the full name lives here.
thread_local std::string t_thread_name;

struct ThreadStart {
    std::string name;
    std::function<void()> fn;
};

void* thread_entry(void* arg) {
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(arg));
    set_current_thread_name(start->name);
    start->fn();
    return nullptr;
}

std::string os_error_debug(int code) {
    return "os error " + std::to_string(code) + " (" + std::strerror(code) + ")";
}

}  // namespace

void platform_fail_fast() {
    // SIGABRT with its default action: the process dies without unwinding.
    std::signal(SIGABRT, SIG_DFL);
    std::abort();
}

std::string current_thread_name() {
    if (!t_thread_name.empty()) return t_thread_name;
    char buffer[32] = {};
    if (pthread_getname_np(pthread_self(), buffer, sizeof buffer) != 0) return {};
    // Threads nobody named carry the executable's name: that is no thread name.
    std::string_view process_name(program_invocation_short_name);
    if (process_name.substr(0, 15) == buffer) return {};
    return buffer;
}

std::uint64_t current_thread_id() {
    return static_cast<std::uint64_t>(syscall(SYS_gettid));
}

void set_current_thread_name(std::string_view name) {
    t_thread_name.assign(name);
    std::string os_name(name.substr(0, 15));
    pthread_setname_np(pthread_self(), os_name.c_str());
}

Result<void> run_on_thread_with_stack(std::size_t stack_reservation, std::string_view name,
                                      std::function<void()> fn) {
    pthread_attr_t attr;
    if (int rc = pthread_attr_init(&attr); rc != 0) return make_error(os_error_debug(rc));
    struct AttrGuard {
        pthread_attr_t* attr;
        ~AttrGuard() { pthread_attr_destroy(attr); }
    } guard{&attr};
    // glibc maps the stack with MAP_NORESERVE-like lazy commit: a reservation.
    if (int rc = pthread_attr_setstacksize(&attr, stack_reservation); rc != 0) {
        return make_error(os_error_debug(rc));
    }
    auto start = std::make_unique<ThreadStart>(ThreadStart{std::string(name), std::move(fn)});
    pthread_t thread;
    if (int rc = pthread_create(&thread, &attr, thread_entry, start.get()); rc != 0) {
        return make_error(os_error_debug(rc));
    }
    start.release();  // the thread owns it now
    pthread_join(thread, nullptr);
    return {};
}

void write_backtrace_to_stderr() {
    void* frames[128];
    int count = backtrace(frames, 128);
    backtrace_symbols_fd(frames, count, STDERR_FILENO);
}

}  // namespace veloria::host
