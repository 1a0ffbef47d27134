// UTF-8 <-> UTF-16: Windows and the WebView2 runtime speak UTF-16, the core
// UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace veloria::host::win32 {

// Invalid input becomes U+FFFD, as MultiByteToWideChar does.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

}  // namespace veloria::host::win32
