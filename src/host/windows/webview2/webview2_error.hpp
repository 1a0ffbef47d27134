// HRESULTs of WebView2 calls as the host's errors: one wording for the web
// view, on the Windows error adapter.
#pragma once

#include <windows.h>

#include "support/result.hpp"
#include "support/source_location.hpp"

namespace veloria::host::wv2 {

// "WebView2 error: " + win32::hresult_text(code).
Error webview2_error(HRESULT code, SourceLocation where = SourceLocation::current());

// What web view creation reports: "failed to create webview: " + the cause.
Error creation_error(const Error& cause);

}  // namespace veloria::host::wv2
