/*
 * Checks for the runtime, gives the answer and the identifier to the view factory, and returns
 * that factory together with the channel script as one provider.
 */
#include "host/windows/webview2/webview2_provider.hpp"

#include "host/windows/webview2/webview2_runtime.hpp"
#include "host/windows/webview2/webview2_scripts.hpp"
#include "host/windows/webview2/webview2_view.hpp"

namespace veloria::host::win32 {

WebViewProvider webview2_provider(std::string identifier) {
    const bool runtime_available = wv2::check_runtime_available();
    return WebViewProvider{wv2::webview2_factory(runtime_available, std::move(identifier)),
                           std::string(wv2::scripts::channel())};
}

}  // namespace veloria::host::win32
