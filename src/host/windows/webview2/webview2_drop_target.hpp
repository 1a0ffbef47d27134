// The host's own OLE drop target over the web view: outside drags that carry
// files become the host's drag events instead of page drop data.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <oleidl.h>

#include <functional>
#include <utility>

#include "host/backend.hpp"
#include "host/windows/webview2/webview2_com.hpp"

// The system interface our drop target answers for.
namespace veloria::host::win32 {
template <>
inline constexpr GUID iid_of<IDropTarget> = parse_iid("00000122-0000-0000-c000-000000000046");
}  // namespace veloria::host::win32

namespace veloria::host::wv2 {

using DragSink = std::function<void(const DragEvent&)>;

// `window` gives the client coordinates and the DPI of reported positions.
ComPtr<IDropTarget> make_drop_target(HWND window, DragSink sink);

// A window registered with OLE as a drop target; revoked when dropped.
class DropRegistration {
public:
    DropRegistration() = default;
    DropRegistration(const DropRegistration&) = delete;
    DropRegistration& operator=(const DropRegistration&) = delete;
    ~DropRegistration() { reset(); }

    HRESULT register_window(HWND window, IDropTarget* target) {
        reset();
        const HRESULT hr = ::RegisterDragDrop(window, target);
        if (SUCCEEDED(hr)) window_ = window;
        return hr;
    }

    void reset() {
        if (window_ != nullptr) ::RevokeDragDrop(std::exchange(window_, nullptr));
    }

private:
    HWND window_ = nullptr;
};

}  // namespace veloria::host::wv2
