// Win32 versions of the platform thread services, the stack-overflow guard
// and the fail-fast exit.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "host/platform/platform_thread.hpp"
#include "host/windows/win32/stack_overflow_guard.hpp"
#include "host/windows/win32/system_library.hpp"
#include "host/windows/win32/wide_text.hpp"
#include "host/windows/win32/win32_error.hpp"
#include "host/windows/win32/win32_handles.hpp"

namespace veloria::host {
namespace {

constexpr DWORD kStatusStackOverflow = 0xC00000FD;
constexpr DWORD kStatusStackBufferOverrun = 0xC0000409;
constexpr unsigned kFastFailFatalAppExit = 7;

using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);
using GetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PWSTR*);
using SetThreadStackGuaranteeFn = BOOL(WINAPI*)(PULONG);

// The thread's name for reports. The overflow handler must not allocate or
// take locks, so it reads the name through a Win32 TLS slot pointing at the
// thread's own copy.
thread_local std::string t_thread_name;

// The slot is allocated on first use. arm_stack_overflow_guard calls this early, so the overflow
// handler finds the slot already there.
DWORD name_slot() {
    static const DWORD slot = ::TlsAlloc();
    return slot;
}

// Decimal digits of `value` into `out`; returns the end.
char* put_decimal(char* out, std::uint64_t value) {
    // Digits come out lowest first and are then copied in reverse. The do-while makes 0 print as
    // "0", and 24 places are enough for the 20 digits of the largest 64-bit value.
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) *out++ = digits[--count];
    return out;
}

// Copies up to `end`, cutting longer text, and returns the next free position. No terminator is
// written, so the caller works out the length from the pointers.
char* put_text(char* out, const char* end, const char* text) {
    while (*text != '\0' && out < end) *out++ = *text++;
    return out;
}

// Runs on what is left of the overflowing thread's stack, hence the small fixed buffer and the
// direct WriteFile. Other exceptions are passed on untouched.
LONG CALLBACK stack_overflow_handler(EXCEPTION_POINTERS* info) {
    if (info->ExceptionRecord->ExceptionCode != kStatusStackOverflow) return EXCEPTION_CONTINUE_SEARCH;
    char line[320];
    // The limit leaves 256 bytes for the 9-byte prefix and the name, so a name is cut after 247
    // bytes. The remaining text needs at most 3 + 10 + 27 = 40 of the 64 reserved bytes.
    const char* end = line + sizeof line - 64;  // room for id and tail
    const char* name = static_cast<const char*>(::TlsGetValue(name_slot()));
    char* out = put_text(line, end, "\nthread '");
    out = put_text(out, end, name != nullptr && *name != '\0' ? name : "<unnamed>");
    out = put_text(out, line + sizeof line, "' (");
    out = put_decimal(out, ::GetCurrentThreadId());
    out = put_text(out, line + sizeof line, ") has overflowed its stack\n");
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), line, static_cast<DWORD>(out - line), &written,
                nullptr);
    ::TerminateProcess(::GetCurrentProcess(), kStatusStackOverflow);
    return EXCEPTION_CONTINUE_SEARCH;
}

// Carries the name and the function through CreateThread's single pointer argument.
struct ThreadStart {
    std::string name;
    std::function<void()> fn;
};

// Takes ownership of `arg` first, so it is freed when the function returns. The guard is armed
// before the name is set and `fn` runs, so both are already covered.
DWORD WINAPI thread_entry(void* arg) {
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(arg));
    win32::arm_stack_overflow_guard();
    set_current_thread_name(start->name);
    start->fn();
    return 0;
}

}  // namespace

namespace win32 {

void arm_stack_overflow_guard() {
    // The static initialiser registers the handler once, however many threads arrive here; the 1
    // puts it at the front of the handler chain.
    static PVOID const handler = ::AddVectoredExceptionHandler(1, stack_overflow_handler);
    (void)handler;
    (void)name_slot();
    // The stack guarantee belongs to the calling thread, so unlike the handler it is set on every
    // call.
    if (auto guarantee = loaded_export<SetThreadStackGuaranteeFn>(L"kernel32.dll",
                                                                  "SetThreadStackGuarantee")) {
        ULONG size = kStackOverflowReserve;
        guarantee(&size);
    }
}

}  // namespace win32

void platform_fail_fast() {
    // The effect of __fastfail(FAST_FAIL_FATAL_APP_EXIT): the kernel ends the
    // process with STATUS_STACK_BUFFER_OVERRUN, bypassing every handler.
    asm volatile("int $0x29" : : "c"(kFastFailFatalAppExit) : "memory");
    // Only reached where int 0x29 is not the fail-fast service.
    ::TerminateProcess(::GetCurrentProcess(), kStatusStackBufferOverrun);
    __builtin_unreachable();
}

// Prefers the name set through set_current_thread_name, then asks Windows for the thread's
// description. An empty string means neither gave a name.
std::string current_thread_name() {
    if (!t_thread_name.empty()) return t_thread_name;
    auto get = win32::loaded_export<GetThreadDescriptionFn>(L"kernel32.dll", "GetThreadDescription");
    if (get == nullptr) return {};
    PWSTR description = nullptr;
    if (FAILED(get(::GetCurrentThread(), &description)) || description == nullptr) return {};
    // The description is a buffer allocated by Windows, so it is converted before being freed.
    std::string name = win32::narrow(description);
    ::LocalFree(description);
    return name;
}

std::uint64_t current_thread_id() { return ::GetCurrentThreadId(); }

// Stores the name in three places: the thread's own string, the slot the overflow handler reads,
// and, where supported, the Windows thread description. Assigning can move the string's buffer, so
// the slot must be refreshed after every change.
void set_current_thread_name(std::string_view name) {
    t_thread_name.assign(name);
    ::TlsSetValue(name_slot(), const_cast<char*>(t_thread_name.c_str()));
    if (auto set = win32::loaded_export<SetThreadDescriptionFn>(L"kernel32.dll",
                                                               "SetThreadDescription")) {
        set(::GetCurrentThread(), win32::widen(name).c_str());
    }
}

// Blocks until `fn` has finished, so `fn` may refer to the caller's locals.
Result<void> run_on_thread_with_stack(std::size_t stack_reservation, std::string_view name,
                                      std::function<void()> fn) {
    auto start = std::make_unique<ThreadStart>(ThreadStart{std::string(name), std::move(fn)});
    DWORD id = 0;
    // With this flag the size is the address space reserved for the stack; without it, it would be
    // the amount committed at the start.
    win32::UniqueKernelHandle thread(::CreateThread(nullptr, stack_reservation, thread_entry,
                                                    start.get(),
                                                    STACK_SIZE_PARAM_IS_A_RESERVATION, &id));
    // No thread received the pointer in this case, so `start` still frees it.
    if (!thread) return make_error(win32::os_error_text(::GetLastError()));
    start.release();  // the thread owns it now
    ::WaitForSingleObject(thread.get(), INFINITE);
    return {};
}

// Prints each frame as module name plus offset from the module's base, which stays the same
// wherever the module is loaded. For example, address 0x7ff612341234 in a module based at
// 0x7ff612340000 prints +0x1234. A frame outside any module shows "?" and its full address.
void write_backtrace_to_stderr() {
    void* frames[62];
    USHORT count = ::RtlCaptureStackBackTrace(0, 62, frames, nullptr);
    for (USHORT i = 0; i < count; ++i) {
        HMODULE module = nullptr;
        wchar_t path[MAX_PATH] = L"?";
        auto address = reinterpret_cast<std::uintptr_t>(frames[i]);
        if (::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                     GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 static_cast<LPCWSTR>(frames[i]), &module)) {
            ::GetModuleFileNameW(module, path, MAX_PATH);
            address -= reinterpret_cast<std::uintptr_t>(module);
        }
        std::wstring_view full(path);
        auto slash = full.find_last_of(L"\\/");
        std::string line = "  " + std::to_string(i) + ": " +
                           win32::narrow(slash == std::wstring_view::npos ? full : full.substr(slash + 1));
        char offset[32];
        std::snprintf(offset, sizeof offset, "+0x%llx\n", static_cast<unsigned long long>(address));
        line += offset;
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
    std::fflush(stderr);
}

}  // namespace veloria::host
