// The plug for the web view that fills a window's client area. The window
// calls it for what the web view must follow; the web view code implements it
// and hands a factory to the backend.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/backend.hpp"
#include "support/result.hpp"

namespace veloria::host::win32 {

class WebViewAttachment {
public:
    virtual ~WebViewAttachment() = default;

    // The client area changed (physical pixels, client coordinates).
    virtual void fit(const RECT& client) = 0;
    // The window moved on screen (popups of the web view follow it).
    virtual void window_moved() {}
    // The window got the keyboard focus: pass it to the web view.
    virtual void focus() {}
    // The window was shown or hidden.
    virtual void visibility_changed(bool /*visible*/) {}
    // Runs script in the top-level document.
    virtual void evaluate_script(std::string script) = 0;
    // Reloads the page; shows the host's own page in place of `url`.
    virtual void reload() {}
    virtual void show_builtin_page(const std::string& /*html*/, const std::string& /*url*/) {}
    // Where the web view sits in the window's client area (physical pixels);
    // nothing once a page closed it.
    virtual std::optional<RECT> bounds() const = 0;
#ifdef VELORIA_DEVELOPER_BUILD
    // Developer build: opens the developer tools.
    virtual Result<void> open_devtools() { return make_error("this web view has no developer tools"); }
#endif
};

// Everything the web view needs to attach to a newly created window.
struct AttachmentContext {
    HWND window = nullptr;
    const WindowPlan& plan;
    HostSink& sink;
    // A key press the web view's engine received before the page: offered to
    // the window's menu bar (virtual key, the key message's lParam). True
    // when a menu item took it; the page must not see it then.
    std::function<bool(UINT virtual_key, LPARAM key_data)> menu_key;
};

// Creates the web view of a window; returns once it exists or has failed.
using WebViewFactory =
    std::function<Result<std::unique_ptr<WebViewAttachment>>(const AttachmentContext&)>;

}  // namespace veloria::host::win32
