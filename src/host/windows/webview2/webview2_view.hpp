// The game window's web view: created in fifteen steps inside a host child
// window, then kept in step with the window and feeding the core.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/backend.hpp"
#include "host/windows/webview2/webview2_unresponsive.hpp"
#include "host/windows/win32/webview_attachment.hpp"
#include "support/result.hpp"

namespace veloria::host::wv2 {

inline constexpr const wchar_t* kHostWindowClass = L"VeloriaWebViewHost";

struct WebViewSetup {
    HWND window = nullptr;  // the game window
    std::string label;
    std::string url;
    std::vector<DocumentScript> scripts;  // registered in this order
    std::vector<std::string> schemes;
    std::optional<std::wstring> profile_folder;
    // Put to every top-level navigation start; false cancels it. Empty: every
    // URL is allowed (the client has no navigation rule of its own).
    std::function<bool(std::string_view url)> navigation_check;
    // Offered every key press the engine holds before the page; true takes
    // it from the page. Empty: the page gets every key.
    std::function<bool(UINT virtual_key, LPARAM key_data)> menu_key;
    // A renderer that stops answering: how long to wait, and how to ask.
    UnresponsivePolicy unresponsive;
};

class WebView2View;

// Creates the web view; fails with "failed to create webview: ..." when a
// WebView2 step fails. The runtime gate and the profile folder come first,
// in webview2_factory().
Result<std::unique_ptr<WebView2View>> create_webview2_view(const WebViewSetup& setup, HostSink& sink);

// The factory the Windows window takes: profile folder for `identifier`,
// runtime gate, then the web view.
win32::WebViewFactory webview2_factory(bool runtime_available, std::string identifier);

class WebView2View final : public win32::WebViewAttachment {
public:
    ~WebView2View() override;
    WebView2View(const WebView2View&) = delete;
    WebView2View& operator=(const WebView2View&) = delete;

    // The subclass of the game window already follows size, moves and focus;
    // these calls from the window add nothing to it.
    void fit(const RECT&) override {}
    void window_moved() override {}
    void focus() override {}
    void visibility_changed(bool visible) override;
    void evaluate_script(std::string script) override;
    void reload() override;
    void show_builtin_page(const std::string& html, const std::string& url) override;
    std::optional<RECT> bounds() const override;
#ifdef VELORIA_DEVELOPER_BUILD
    Result<void> open_devtools() override;
#endif

    // The child window that holds the web view; null once a page closed it.
    HWND host_window() const;

    struct State;
    explicit WebView2View(std::shared_ptr<State> state);

private:
    std::shared_ptr<State> state_;
};

}  // namespace veloria::host::wv2
