// Functions looked up at run time in system libraries, so the program still
// starts on Windows versions (and Wine builds) that lack them.
#pragma once

#include <windows.h>

#include <string>

#include "host/windows/win32/win32_handles.hpp"

namespace veloria::host::win32 {

// A system library loaded from the system folder only, never from beside the
// executable or the current folder.
class SystemLibrary {
public:
    explicit SystemLibrary(const wchar_t* name)
        : module_(::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {}

    explicit operator bool() const { return static_cast<bool>(module_); }

    // The export `name` as a pointer of type Fn, or nullptr when it is missing.
    template <class Fn>
    Fn find(const char* name) const {
        if (!module_) return nullptr;
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module_.get(), name)));
    }
    template <class Fn>
    Fn find_ordinal(WORD ordinal) const {
        return find<Fn>(MAKEINTRESOURCEA(ordinal));
    }

private:
    UniqueModule module_;
};

// An export of a library that the process has loaded already (kernel32,
// user32, ntdll): no reference is taken.
template <class Fn>
Fn loaded_export(const wchar_t* module, const char* name) {
    HMODULE handle = ::GetModuleHandleW(module);
    if (handle == nullptr) return nullptr;
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(handle, name)));
}

}  // namespace veloria::host::win32
