// A subclass procedure of ours on another window (comctl32's subclassing),
// removed when dropped while that window still exists.
#pragma once

#include <windows.h>
#include <commctrl.h>

namespace veloria::host::win32 {

class WindowSubclass {
public:
    WindowSubclass() = default;
    WindowSubclass(const WindowSubclass&) = delete;
    WindowSubclass& operator=(const WindowSubclass&) = delete;
    ~WindowSubclass() { reset(); }

    // Puts `proc` on `window` under `id`; false when Windows refuses.
    bool install(HWND window, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR data) {
        reset();
        if (!::SetWindowSubclass(window, proc, id, data)) return false;
        window_ = window;
        proc_ = proc;
        id_ = id;
        return true;
    }

    void reset() {
        if (window_ != nullptr && ::IsWindow(window_)) ::RemoveWindowSubclass(window_, proc_, id_);
        window_ = nullptr;
    }

private:
    HWND window_ = nullptr;
    SUBCLASSPROC proc_ = nullptr;
    UINT_PTR id_ = 0;
};

}  // namespace veloria::host::win32
