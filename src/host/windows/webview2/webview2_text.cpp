/*
 * Converts text by calling the Windows converter twice, first to measure and then to fill a string
 * of that size, and makes COM-allocated copies for callers.
 */
#include "host/windows/webview2/webview2_text.hpp"

#include <cstring>

namespace veloria::host::wv2 {

std::wstring to_wide(std::string_view utf8) {
    // The converter rejects a zero length, so empty text never reaches it.
    if (utf8.empty()) return {};
    // An explicit length leaves the terminator out of the count: the two bytes of "é" give size 1.
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
    return out;
}

std::string to_utf8(std::wstring_view utf16) {
    if (utf16.empty()) return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr,
                                           0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), size, nullptr,
                          nullptr);
    return out;
}

HRESULT copy_to_caller(std::wstring_view text, LPWSTR* out) {
    if (out == nullptr) return E_POINTER;
    // One unit more for the terminator: "abc" takes 4 units, 8 bytes.
    auto* copy = static_cast<LPWSTR>(::CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (copy == nullptr) return E_OUTOFMEMORY;
    std::memcpy(copy, text.data(), text.size() * sizeof(wchar_t));
    copy[text.size()] = L'\0';
    *out = copy;
    return S_OK;
}

}  // namespace veloria::host::wv2
