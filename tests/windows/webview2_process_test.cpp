// The shipped executable on a machine without the WebView2 runtime: the
// notice appears, and after OK the process ends with the setup-hook error.
// A runtime that fails a creation step ends the start the same way.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Collects the text of every descendant window of the dialog, one per line. The lambda captures
// nothing, as a Win32 callback requires, so the string travels through the LPARAM. WM_GETTEXT is
// sent because GetWindowText cannot read a control in another process. A text longer than 2047
// characters is cut.
std::wstring dialog_texts(HWND dialog) {
    std::wstring texts;
    auto collect = [](HWND child, LPARAM out) -> BOOL {
        wchar_t text[2048] = {};
        ::SendMessageW(child, WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(text));
        *reinterpret_cast<std::wstring*>(out) += std::wstring(text) + L"\n";
        // Returning TRUE keeps the enumeration going to the next child.
        return TRUE;
    };
    ::EnumChildWindows(dialog, collect, reinterpret_cast<LPARAM>(&texts));
    return texts;
}

// Keeps ASCII and turns every other code unit into a question mark, so a surrogate pair gives two.
// That is enough to search for ASCII phrases and print them on failure.
std::string narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

TEST(WebView2Process, MissingRuntimeShowsTheNoticeThenEndsWithTheSetupError) {
    // veloria.exe beside the stand-in loader, in a folder of its own.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "veloria-missing-runtime";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(VELORIA_EXE, folder / "veloria.exe", std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(VELORIA_STANDIN_DLL, folder / "WebView2Loader.dll",
                               std::filesystem::copy_options::overwrite_existing);
    ::SetEnvironmentVariableW(L"VELORIA_STANDIN", L"missing");

    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    // Both ends are created inheritable; the next call withdraws the read end, so the child
    // receives only the write end.
    ASSERT_TRUE(::CreatePipe(&read_end, &write_end, &inherit, 1 << 16));
    ::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdError = write_end;
    startup.hStdOutput = write_end;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into its command line, so it needs a mutable string. The quotes
    // keep a path with spaces in one piece.
    std::wstring command = L"\"" + (folder / "veloria.exe").wstring() + L"\"";
    ASSERT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(),
                                 &startup, &process));
    ::CloseHandle(write_end);
    ::SetEnvironmentVariableW(L"VELORIA_STANDIN", nullptr);

    // The child's console helpers may keep the pipe open past its exit: read
    // what is there instead of waiting for the end of the pipe.
    std::string output;
    // Peeking first means ReadFile is called only when bytes are waiting, so it cannot block. With
    // 10000 bytes waiting, the loop reads 4096, 4096 and 1808.
    auto drain = [&] {
        DWORD available = 0;
        while (::PeekNamedPipe(read_end, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
            char buffer[4096];
            DWORD got = 0;
            if (!::ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) || got == 0) break;
            output.append(buffer, got);
        }
    };

    // Wait for the notice (bounded, so a missing notice fails instead of hanging).
    HWND dialog = nullptr;
    // Up to 600 waits of 100 ms, about a minute. The wait on the process doubles as the pause and
    // ends the loop early if the child exits without a notice.
    for (int attempt = 0; attempt < 600 && dialog == nullptr; ++attempt) {
        drain();
        if (::WaitForSingleObject(process.hProcess, 100) == WAIT_OBJECT_0) break;
        HWND candidate = ::FindWindowW(nullptr, L"Error");
        DWORD owner = 0;
        if (candidate != nullptr) ::GetWindowThreadProcessId(candidate, &owner);
        // Another program may own a window titled Error, so only one of the child's process is
        // accepted. With no window found, owner stays 0 and does not match.
        if (owner == process.dwProcessId) dialog = candidate;
    }
    // ASSERT_NE leaves the test at once, so the child has to be stopped before it.
    if (dialog == nullptr) ::TerminateProcess(process.hProcess, 1);
    ASSERT_NE(dialog, nullptr) << "no notice titled Error";
    // The dialog's window exists before its text controls are filled.
    std::string texts = narrow(dialog_texts(dialog));
    // The phrase comes from the last sentence checked below and marks the text as filled in. After
    // about ten seconds the loop gives up and the checks report what was there.
    for (int attempt = 0; attempt < 100 && texts.find("You may have it") == std::string::npos; ++attempt) {
        ::Sleep(100);
        texts = narrow(dialog_texts(dialog));
    }
    for (const char* part : {"Could not find the WebView2 Runtime.", "Make sure it is installed or download it from ",
                             "https://developer.microsoft.com/en-us/microsoft-edge/webview2/",
                             "You may have it installed on another user account, but it is not available for this one."})
        EXPECT_NE(texts.find(part), std::string::npos) << part << " in " << texts;
    ::SetForegroundWindow(dialog);
    ::PostMessageW(dialog, TDM_CLICK_BUTTON, IDOK, 0);

    bool ended = false;
    for (int attempt = 0; attempt < 600 && !ended; ++attempt) {
        // Draining while waiting matters: a child that fills the pipe would block in its write and
        // never exit.
        drain();
        ended = ::WaitForSingleObject(process.hProcess, 100) == WAIT_OBJECT_0;
    }
    // Picks up what the child wrote between the last drain and its exit.
    drain();
    if (!ended) ::TerminateProcess(process.hProcess, 1);
    EXPECT_TRUE(ended) << "still running after the notice closed";
    DWORD status = 0;
    ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(read_end);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);

    EXPECT_EQ(status, 0xC0000409u);
    EXPECT_NE(output.find("Failed to setup app: error encountered during setup hook: Could not find the webview "
                          "runtime, make sure it is installed"),
              std::string::npos)
        << output;
}

// The defaults also describe a run that never started: not ended, status 0, no output. The
// caller's checks then fail.
struct ClientRun {
    bool ended = false;
    DWORD status = 0;
    std::string output;
};

// veloria.exe beside the stand-in loader, with VELORIA_STANDIN_FAIL set.
ClientRun run_client_failing(const wchar_t* failure) {
    ClientRun run;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "veloria-failing-runtime";
    // The folder is shared by all cases. Copying over a veloria.exe that is still running would
    // throw, so each run has to end before the next begins.
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(VELORIA_EXE, folder / "veloria.exe", std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(VELORIA_STANDIN_DLL, folder / "WebView2Loader.dll",
                               std::filesystem::copy_options::overwrite_existing);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    if (!::CreatePipe(&read_end, &write_end, &inherit, 1 << 16)) return run;
    ::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdError = write_end;
    startup.hStdOutput = write_end;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process{};
    std::wstring command = L"\"" + (folder / "veloria.exe").wstring() + L"\"";
    ::SetEnvironmentVariableW(L"VELORIA_STANDIN_FAIL", failure);
    // The child gets a copy of this process's environment at creation, so the variable is set just
    // before and removed right after, keeping it out of later children.
    const BOOL started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                          folder.c_str(), &startup, &process);
    ::SetEnvironmentVariableW(L"VELORIA_STANDIN_FAIL", nullptr);
    ::CloseHandle(write_end);
    if (!started) {
        ::CloseHandle(read_end);
        return run;
    }
    for (int attempt = 0; attempt < 600 && !run.ended; ++attempt) {
        // The wait comes before the read, so the round that sees the exit still collects the last
        // output.
        run.ended = ::WaitForSingleObject(process.hProcess, 100) == WAIT_OBJECT_0;
        DWORD available = 0;
        while (::PeekNamedPipe(read_end, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
            char buffer[4096];
            DWORD got = 0;
            if (!::ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) || got == 0) break;
            run.output.append(buffer, got);
        }
    }
    if (!run.ended) ::TerminateProcess(process.hProcess, 1);
    ::GetExitCodeProcess(process.hProcess, &run.status);
    ::CloseHandle(read_end);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return run;
}

TEST(WebView2Process, AFailingCreationStepEndsTheStartWithTheSetupError) {
    // The hexadecimal number after the equals sign is the error to inject, and code is the same
    // number as the message prints it: 80070002 becomes 0x80070002.
    struct Case {
        const wchar_t* failure;
        const char* code;
    };
    const Case cases[] = {
        {L"CreateCoreWebView2EnvironmentWithOptions=80070002;completion", "0x80070002"},
        {L"Environment.CreateCoreWebView2ControllerWithOptions=80070005", "0x80070005"},
        {L"WebView.AddScriptToExecuteOnDocumentCreated=80004004;completion", "0x80004004"},
        {L"WebView.Navigate=80070057", "0x80070057"},
    };
    for (const auto& c : cases) {
        // The checks below do not stop the test, so the remaining cases still run; the trace tells
        // which code a failure belongs to.
        SCOPED_TRACE(c.code);
        const ClientRun run = run_client_failing(c.failure);
        EXPECT_TRUE(run.ended) << "still running";
        EXPECT_EQ(run.status, 0xC0000409u);
        EXPECT_NE(run.output.find(std::string("Failed to setup app: error encountered during setup hook: failed to "
                                              "create webview: WebView2 error: ") + c.code),
                  std::string::npos)
            << run.output;
    }
}

}  // namespace
