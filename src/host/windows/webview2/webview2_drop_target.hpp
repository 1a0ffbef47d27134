// The host's own OLE drop target over the web view: outside drags that carry
// files become the host's drag events instead of page drop data.
#pragma once

#include <windows.h>
#include <oleidl.h>

#include <functional>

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

}  // namespace veloria::host::wv2
