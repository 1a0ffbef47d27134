// UTF-8 <-> UTF-16 at the Win32 boundary.
#pragma once

#include <string>
#include <string_view>

namespace veloria::host::win32 {

// Invalid input becomes U+FFFD, as MultiByteToWideChar does.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// "os error <code>: <system message>" for a Win32 error code.
std::string os_error_text(unsigned long code);

}  // namespace veloria::host::win32
