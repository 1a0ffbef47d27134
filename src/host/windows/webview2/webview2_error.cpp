/*
 * Builds errors with fixed prefixes; a wrapped cause keeps its own location, so the result still
 * points at the first failure.
 */
#include "host/windows/webview2/webview2_error.hpp"

#include "host/windows/win32/win32_error.hpp"

namespace veloria::host::wv2 {

Error webview2_error(HRESULT code, SourceLocation where) {
    return Error{"WebView2 error: " + win32::hresult_text(code), where};
}

Error creation_error(const Error& cause) {
    return Error{"failed to create webview: " + cause.message, cause.where};
}

}  // namespace veloria::host::wv2
