// What the WebView2 host plugs into the Win32 backend.
#pragma once

#include <string>

#include "definition/app_identity.hpp"
#include "host/windows/win32/win32_backend.hpp"

namespace veloria::host::win32 {

// The profile folder's name: the application's identifier.
inline constexpr const char* kProfileIdentifier = definition::kAppIdentifier;

// Looks for the WebView2 runtime once, now, before the event loop and any
// window exist; the answer holds for the life of the process. Returns the
// web view factory (profile folder, runtime gate, creation) and the channel
// object's script.
WebViewProvider webview2_provider(std::string identifier = kProfileIdentifier);

}  // namespace veloria::host::win32
