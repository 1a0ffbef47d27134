#include "host/windows/webview2/webview2_error.hpp"

#include <cstdio>

#include "host/windows/webview2/webview2_text.hpp"

namespace veloria::host::wv2 {

std::string hresult_text(HRESULT code) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(code));
    std::string text = hex;

    wchar_t* message = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    if (length != 0 && message != nullptr) {
        std::wstring system_text(message, length);
        while (!system_text.empty() &&
               (system_text.back() == L'\r' || system_text.back() == L'\n' || system_text.back() == L' '))
            system_text.pop_back();
        if (!system_text.empty()) text += " (" + to_utf8(system_text) + ")";
    }
    if (message != nullptr) ::LocalFree(message);
    return text;
}

Error webview2_error(HRESULT code, SourceLocation where) {
    return Error{"WebView2 error: " + hresult_text(code), where};
}

Error creation_error(const Error& cause) {
    return Error{"failed to create webview: " + cause.message, cause.where};
}

}  // namespace veloria::host::wv2
