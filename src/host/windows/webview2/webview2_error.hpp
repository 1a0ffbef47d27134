// HRESULTs of WebView2 calls as the host's errors: one adapter, one wording.
#pragma once

#include <windows.h>

#include <string>

#include "support/source_location.hpp"
#include "support/result.hpp"

namespace veloria::host::wv2 {

// "0x80070002 (The system cannot find the file specified.)"; the system text
// is left out when Windows has none for the code.
std::string hresult_text(HRESULT code);

// "WebView2 error: " + hresult_text(code).
Error webview2_error(HRESULT code, SourceLocation where = SourceLocation::current());

// What web view creation reports: "failed to create webview: " + the cause.
Error creation_error(const Error& cause);

}  // namespace veloria::host::wv2
