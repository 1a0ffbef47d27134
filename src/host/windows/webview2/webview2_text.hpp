// Text at the WebView2 boundary: the runtime speaks UTF-16, the core UTF-8.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace veloria::host::wv2 {

// Malformed input becomes U+FFFD.
std::wstring to_wide(std::string_view utf8);
std::string to_utf8(std::wstring_view utf16);

// A CoTaskMemAlloc copy for a COM out-parameter; the receiver frees it.
HRESULT copy_to_caller(std::wstring_view text, LPWSTR* out);

}  // namespace veloria::host::wv2
