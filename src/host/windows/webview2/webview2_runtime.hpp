// Whether the WebView2 runtime is installed, and what the user sees when not.
#pragma once

#include "support/result.hpp"

namespace veloria::host::wv2 {

inline constexpr const wchar_t* kRuntimeDownloadUrl =
    L"https://developer.microsoft.com/en-us/microsoft-edge/webview2/";
inline constexpr const char* kRuntimeMissingError =
    "Could not find the webview runtime, make sure it is installed";

// Asks the loader for an installed browser version; any success counts, an
// empty version text included. Called once, when the event loop is created.
bool check_runtime_available();

// Passes when the runtime is there; otherwise shows the missing-runtime notice
// (blocking until dismissed) and fails with kRuntimeMissingError.
Result<void> runtime_gate(bool runtime_available);

// The task dialog alone; a dialog that cannot be shown is ignored.
void show_missing_runtime_notice();

}  // namespace veloria::host::wv2
