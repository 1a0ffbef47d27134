/*
 * Converts text between UTF-8 and UTF-16 and words system error codes. Both conversions call the
 * system twice, first to measure and then to fill a string of that length.
 */
#include "host/windows/win32/wide_text.hpp"

#include <windows.h>

namespace veloria::host::win32 {

// Empty text returns early because the system call reports a zero length as an error.
std::wstring widen(std::string_view utf8) {
    if (utf8.empty()) return {};
    // The length is passed explicitly, so the view needs no terminator and none is counted in the
    // result.
    int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                       nullptr, 0);
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(),
                          length);
    return out;
}

std::string narrow(std::wstring_view utf16) {
    if (utf16.empty()) return {};
    int length = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()),
                                       nullptr, 0, nullptr, nullptr);
    // Counted in bytes, not characters: a single U+00E9 gives a length of 2.
    std::string out(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(),
                          length, nullptr, nullptr);
    return out;
}

std::string os_error_text(unsigned long code) {
    wchar_t* buffer = nullptr;
    DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring message;
    // The buffer stays null when the system has no text for the code; the result is then just the
    // number.
    if (buffer != nullptr) {
        message.assign(buffer, length);
        ::LocalFree(buffer);
    }
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L' ' || message.back() == L'.'))
        message.pop_back();
    std::string text = "os error " + std::to_string(code);
    if (!message.empty()) text += ": " + narrow(message);
    return text;
}

}  // namespace veloria::host::win32
