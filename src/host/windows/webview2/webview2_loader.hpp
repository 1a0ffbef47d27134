// The WebView2Loader.dll functions the host imports at load time (the import
// library is made from WebView2Loader.def).
#pragma once

#include "host/windows/webview2/webview2_abi.hpp"

extern "C" {
HRESULT STDAPICALLTYPE GetAvailableCoreWebView2BrowserVersionString(PCWSTR browser_executable_folder,
                                                                    LPWSTR* version_info);
HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browser_executable_folder, PCWSTR user_data_folder,
    veloria::host::wv2::ICoreWebView2EnvironmentOptions* environment_options,
    veloria::host::wv2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environment_created_handler);
}
