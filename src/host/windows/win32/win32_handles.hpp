// RAII owners for the Win32 handles the backend uses. Each owner releases its
// handle with the one function that matches how the handle was obtained.
#pragma once

#include <windows.h>

#include <utility>

namespace veloria::host::win32 {

// Move-only owner of one handle. Traits says which value means empty, which values are worth
// closing and how to close them, so the owner stores nothing but the handle itself.
template <class Handle, class Traits>
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(Handle handle) : handle_(handle) {}
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    // The source is left empty, so just one owner closes the handle.
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    ~UniqueHandle() { reset(); }

    Handle get() const { return handle_; }
    explicit operator bool() const { return Traits::valid(handle_); }
    // Gives up the handle without closing it; from here on the caller has to see to that.
    Handle release() { return std::exchange(handle_, Traits::invalid()); }
    void reset(Handle handle = Traits::invalid()) {
        // The new value is stored before the old one is closed. Closing can call back into the
        // program, as DestroyWindow does, and such code then sees the new value. Do not pass the
        // handle already held: it would be closed and kept.
        Handle old = std::exchange(handle_, handle);
        if (Traits::valid(old)) Traits::close(old);
    }

private:
    Handle handle_ = Traits::invalid();
};

// For handles whose empty value is null. The closing function is a template argument, fixed at
// compile time.
template <class Handle, auto Close>
struct NullTraits {
    static Handle invalid() { return nullptr; }
    static bool valid(Handle h) { return h != nullptr; }
    static void close(Handle h) { Close(h); }
};

struct FileTraits {
    static HANDLE invalid() { return INVALID_HANDLE_VALUE; }
    // CreateFileW reports failure with INVALID_HANDLE_VALUE, not null; both count as empty here.
    static bool valid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void close(HANDLE h) { ::CloseHandle(h); }
};

inline void close_kernel_handle(HANDLE h) { ::CloseHandle(h); }
inline void free_module(HMODULE h) { ::FreeLibrary(h); }
inline void destroy_icon(HICON h) { ::DestroyIcon(h); }
inline void delete_bitmap(HBITMAP h) { ::DeleteObject(h); }
// For contexts the program created itself; one from GetDC has to go back through WindowDc.
inline void delete_dc(HDC h) { ::DeleteDC(h); }
// A window can be destroyed only by the thread that created it, so its owner must be reset or
// destroyed on that thread.
inline void destroy_window(HWND h) { ::DestroyWindow(h); }

using UniqueKernelHandle = UniqueHandle<HANDLE, NullTraits<HANDLE, close_kernel_handle>>;
using UniqueFileHandle = UniqueHandle<HANDLE, FileTraits>;
using UniqueModule = UniqueHandle<HMODULE, NullTraits<HMODULE, free_module>>;
using UniqueIcon = UniqueHandle<HICON, NullTraits<HICON, destroy_icon>>;
using UniqueBitmap = UniqueHandle<HBITMAP, NullTraits<HBITMAP, delete_bitmap>>;
using UniqueMemoryDc = UniqueHandle<HDC, NullTraits<HDC, delete_dc>>;
using UniqueWindow = UniqueHandle<HWND, NullTraits<HWND, destroy_window>>;

// A device context from GetDC, given back to its window with ReleaseDC.
class WindowDc {
public:
    // A null window gives the context of the whole screen, which is released with the same null.
    // Release it on the thread that got it.
    explicit WindowDc(HWND window) : window_(window), dc_(::GetDC(window)) {}
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    ~WindowDc() {
        if (dc_ != nullptr) ::ReleaseDC(window_, dc_);
    }
    HDC get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }

private:
    HWND window_;
    HDC dc_;
};

}  // namespace veloria::host::win32
