#include "host/windows/webview2/webview2_provider.hpp"

#include "host/scripts/page_scripts.hpp"
#include "host/windows/webview2/webview2_runtime.hpp"
#include "host/windows/webview2/webview2_view.hpp"

namespace veloria::host::win32 {

WebViewProvider webview2_provider(std::string identifier) {
    const bool runtime_available = wv2::check_runtime_available();
    return WebViewProvider{wv2::webview2_factory(runtime_available, std::move(identifier)),
                           std::string(webview2_channel_script())};
}

}  // namespace veloria::host::win32
