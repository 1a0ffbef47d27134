// Full exit statuses and standard-error texts of child processes, read with
// GetExitCodeProcess (a shell would only see the low byte).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <thread>
#include <string_view>

#include "host/windows/win32/win32_handles.hpp"

namespace veloria::host::win32 {
namespace {

// Each test runs a probe executable as a child process, one mode word per run, and checks how it
// ended. run_probe starts the child with both output streams on pipes, drains them until they
// close, waits for the process and returns its status and texts in a ChildResult. The tests then
// match that result against exact statuses and message fragments. No state is shared between
// tests, because each run makes its own pipes and process.
struct ChildResult {
    DWORD status = 0;
    std::string standard_output;
    std::string standard_error;
};

struct Pipe {
    UniqueKernelHandle read_end;
    UniqueKernelHandle write_end;  // inherited by the child
};

// Both ends are created inheritable through the TRUE in the security attributes; inheritance is
// then taken off the read end, so the child receives only the write end.
Pipe make_pipe() {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read_raw = nullptr;
    HANDLE write_raw = nullptr;
    EXPECT_TRUE(CreatePipe(&read_raw, &write_raw, &inherit, 0));
    SetHandleInformation(read_raw, HANDLE_FLAG_INHERIT, 0);
    return {UniqueKernelHandle(read_raw), UniqueKernelHandle(write_raw)};
}

// Blocks until the last write handle of the pipe is closed, when ReadFile fails and ends the loop.
// The caller must therefore close its own write end first, or this never returns.
std::string read_all(HANDLE pipe) {
    std::string text;
    char buffer[512];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    return text;
}

std::wstring beside_this_program(const wchar_t* name) {
    wchar_t own[MAX_PATH];
    GetModuleFileNameW(nullptr, own, MAX_PATH);
    std::wstring path(own);
    // The + 1 keeps the separator: for C:\t\a.exe the last backslash is at index 4, so the first 5
    // characters, C:\t\, are kept.
    return path.substr(0, path.find_last_of(L"\\/") + 1) + name;
}

// Runs `program` (beside this test) with `mode`, collecting both output
// streams until it exits.
ChildResult run_probe(const std::wstring& mode, const wchar_t* program = L"windows_process_probe.exe") {
    Pipe output = make_pipe();
    Pipe errors = make_pipe();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output.write_end.get();
    startup.hStdError = errors.write_end.get();
    // The quotes keep a path with spaces in one piece, so that `mode` arrives as argv[1].
    // CreateProcessW may write into the command line, hence a mutable string.
    std::wstring command = L"\"" + beside_this_program(program) + L"\" " + mode;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &process);
    EXPECT_TRUE(started) << GetLastError();
    // An empty result has status 0, like a normal exit; the expectation above has already failed
    // the test by then.
    if (!started) return {};
    UniqueKernelHandle process_handle(process.hProcess);
    UniqueKernelHandle thread_handle(process.hThread);
    // The child holds the only write ends now: reading ends when it does.
    output.write_end.reset();
    errors.write_end.reset();

    ChildResult result;
    // Both pipes are drained at once: read one after the other, a child that filled the unread
    // pipe would block in its write and never close the one being read. The two threads fill
    // different members, and the join comes before the result is used.
    std::thread output_reader([&] { result.standard_output = read_all(output.read_end.get()); });
    result.standard_error = read_all(errors.read_end.get());
    output_reader.join();
    // The pipes can close shortly before the process has ended; without this wait the status could
    // still read STILL_ACTIVE.
    WaitForSingleObject(process_handle.get(), INFINITE);
    GetExitCodeProcess(process_handle.get(), &result.status);
    return result;
}

// Fixed-width text makes a mismatch readable as an NTSTATUS: 3 becomes 0x00000003.
std::string hex(DWORD value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(value));
    return text;
}

// The C runtime writes standard error in text mode: line ends arrive as CR LF.
std::string without_carriage_returns(std::string text) {
    std::erase(text, '\r');
    return text;
}

TEST(ProcessExit, FatalReportEndsWithFailFastStatus) {
    ChildResult child = run_probe(L"fatal");
    child.standard_error = without_carriage_returns(child.standard_error);
    EXPECT_EQ(hex(child.status), hex(0xC0000409));
    // rfind with position 0 can match only at the very start, so this is a "starts with" test.
    EXPECT_EQ(child.standard_error.rfind("\n", 0), 0u) << child.standard_error;
    EXPECT_NE(child.standard_error.find("'main'"), std::string::npos) << child.standard_error;
    EXPECT_NE(child.standard_error.find("process_probe.cpp:"), std::string::npos);
    EXPECT_NE(child.standard_error.find("\nprobe failure: something broke\n"), std::string::npos)
        << child.standard_error;
}

TEST(ProcessExit, StackOverflowIsReportedWithTheThreadName) {
    struct Case {
        const wchar_t* mode;
        const char* thread;
    };
    for (const Case& c : {Case{L"overflow-main", "main"}, Case{L"overflow-thread", "overflow-probe"}}) {
        const ChildResult child = run_probe(c.mode);
        EXPECT_EQ(hex(child.status), hex(0xC00000FD)) << c.thread;
        // Carriage returns are not stripped in this test, so the overflow report has to arrive
        // with bare line feeds.
        const std::string prefix = std::string("\nthread '") + c.thread + "' (";
        EXPECT_EQ(child.standard_error.rfind(prefix, 0), 0u) << child.standard_error;
        const std::string tail = ") has overflowed its stack\n";
        // Stops here on a short text, as the unsigned subtractions below would wrap around and
        // substr would throw.
        ASSERT_GE(child.standard_error.size(), prefix.size() + tail.size());
        EXPECT_EQ(child.standard_error.substr(child.standard_error.size() - tail.size()), tail);
        // What lies between prefix and tail: "1234" from "\nthread 'main' (1234) has overflowed
        // its stack\n".
        const std::string id = child.standard_error.substr(
            prefix.size(), child.standard_error.size() - prefix.size() - tail.size());
        EXPECT_FALSE(id.empty());
        EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << id;
    }
}

TEST(ProcessExit, EventLoopStatuses) {
    struct Case {
        const wchar_t* mode;
        DWORD status;
    };
    const Case cases[] = {
        {L"loop-close", 0},         // the window was closed and destroyed
        {L"loop-quit-message", 0},  // a quit message ends with 0 whatever its code
        {L"loop-exit-code", 3},     // an exit with a code
    };
    for (const Case& c : cases) {
        // The probe returns 90 or 91 when the loop or window cannot be made and 99 for an unknown
        // mode, so a failed setup cannot pass for 0 or 3.
        const ChildResult child = run_probe(c.mode);
        EXPECT_EQ(child.status, c.status) << std::string(c.mode, c.mode + wcslen(c.mode));
        EXPECT_EQ(child.standard_error, "");
    }
}

// The client's start-up on this backend (startup_probe.cpp).
constexpr const wchar_t* kStartupProbe = L"windows_startup_probe.exe";

TEST(Startup, ClosingTheGameWindowEndsWithZero) {
    const ChildResult child = run_probe(L"close", kStartupProbe);
    EXPECT_EQ(hex(child.status), hex(0));
    EXPECT_EQ(child.standard_error, "");
    // Thread names and stacks as start-up made them.
    const std::string output = without_carriage_returns(child.standard_output);
    // 8388608 bytes are 8 MiB; the main thread below has 2 MiB.
    EXPECT_NE(output.find("definition name=veloria-definition-builder stack=8388608\n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("main name=main stack=2097152\n"), std::string::npos) << output;
}

TEST(Startup, EachFatalStartUpErrorEndsWithFailFast) {
    struct Case {
        const wchar_t* mode;
        const char* thread;
        const char* message;
        const char* detail;  // inside the message, where it carries a debug rendering
    };
    const Case cases[] = {
        {L"definition", "veloria-definition-builder", "\ncorrupt definition\n", ""},
        {L"loop", "main", "\nVeloria desktop failed to start: ", "the event loop was refused"},
        {L"window", "main",
         "\nFailed to setup app: error encountered during setup hook: failed to create window\n", ""},
    };
    for (const Case& c : cases) {
        const ChildResult child = run_probe(c.mode, kStartupProbe);
        const std::string errors = without_carriage_returns(child.standard_error);
        // Adds the child's error text to every failure reported in this round.
        SCOPED_TRACE(errors);
        EXPECT_EQ(hex(child.status), hex(0xC0000409));
        EXPECT_EQ(errors.rfind("\n", 0), 0u);
        EXPECT_NE(errors.find(std::string("'") + c.thread + "'"), std::string::npos);
        const std::size_t message = errors.find(c.message);
        EXPECT_NE(message, std::string::npos);
        // The search starts where the message was found, so the detail has to follow it; a missing
        // message fails this check too.
        EXPECT_NE(errors.find(c.detail, message), std::string::npos);
        // Fatal on the way: the loop never ran, so main never reported back.
        EXPECT_EQ(child.standard_output.find("main name="), std::string::npos);
    }
}

TEST(Startup, BadAndDuplicateLabelsAreRefused) {
    const ChildResult child = run_probe(L"labels", kStartupProbe);
    EXPECT_EQ(child.status, 0u);
    const std::string output = without_carriage_returns(child.standard_output);
    // The whole output is compared, which also fixes the order: the duplicate is tried after the
    // first window was created.
    EXPECT_EQ(output,
              "bad: failed to create window\n"
              "first: created\n"
              "duplicate: failed to create window\n");
}

}  // namespace
}  // namespace veloria::host::win32
