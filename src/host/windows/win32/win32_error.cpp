/*
 * Words system error codes for people. message_of fetches the system's text and trims it; the
 * other functions put the number in front, in decimal for Win32 codes and in hex for HRESULTs, and
 * leave the text out when it is empty.
 */
#include "host/windows/win32/win32_error.hpp"

#include <cstdio>

#include "host/windows/win32/wide_text.hpp"

namespace veloria::host::win32 {
namespace {

// The system's text for `code`, less any of `trailing` at its end.
std::string message_of(DWORD code, std::wstring_view trailing) {
    // With ALLOCATE_BUFFER the system allocates the text and stores its address here, hence the
    // cast; LocalFree gives it back. IGNORE_INSERTS keeps marks such as %1 as they are, since no
    // arguments are passed.
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring message;
    if (buffer != nullptr) {
        if (length != 0) message.assign(buffer, length);
        ::LocalFree(buffer);
    }
    while (!message.empty() && trailing.find(message.back()) != std::wstring_view::npos) message.pop_back();
    return narrow(message);
}

}  // namespace

std::string hex_code(long code) {
    // Ten characters and the terminator fit. The cast shows negative codes by their bits:
    // -2147024891 gives 0x80070005.
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(code));
    return hex;
}

std::string system_message(DWORD code) { return message_of(code, L"\r\n ."); }

std::string os_error_text(DWORD code) {
    const std::string message = system_message(code);
    std::string text = "os error " + std::to_string(code);
    if (!message.empty()) text += ": " + message;
    return text;
}

std::string hresult_text(HRESULT code) {
    // The full stop is not in the trimmed set, so it stays inside the parentheses.
    const std::string message = message_of(static_cast<DWORD>(code), L"\r\n ");
    return message.empty() ? hex_code(code) : hex_code(code) + " (" + message + ")";
}

Error os_error(std::string_view doing, DWORD code, SourceLocation where) {
    return make_error(std::string(doing) + ": " + os_error_text(code), where);
}

}  // namespace veloria::host::win32
