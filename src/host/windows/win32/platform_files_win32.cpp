// Win32 versions of the platform file services.
#include <windows.h>

#include <string>

#include "host/platform/platform_files.hpp"
#include "host/windows/win32/wide_text.hpp"
#include "host/windows/win32/win32_error.hpp"
#include "host/windows/win32/win32_handles.hpp"

namespace veloria::host {

// Sizes the buffer from the file's length, then fills it. A file larger than `max_bytes` is not an
// error: the result carries its size with no bytes read, so a caller has to compare `size` with
// its limit before using `bytes`.
Result<FileContents> read_file_up_to(std::string_view path, std::uint64_t max_bytes) {
    // Others may go on reading, writing or deleting it meanwhile, as with the
    // C runtime's own file opening; a change shows as a short read.
    win32::UniqueFileHandle file(::CreateFileW(win32::widen(path).c_str(), GENERIC_READ,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return make_error(win32::os_error_text(::GetLastError()));
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.get(), &size)) return make_error(win32::os_error_text(::GetLastError()));
    FileContents contents;
    contents.size = static_cast<std::uint64_t>(size.QuadPart);
    if (contents.size > max_bytes) return contents;
    contents.bytes.resize(static_cast<std::size_t>(contents.size));
    std::size_t done = 0;
    // ReadFile takes a 32-bit count and may return less than asked, so large files arrive in
    // pieces of at most 0x40000000 bytes (1 GiB).
    while (done < contents.bytes.size()) {
        const std::size_t want = contents.bytes.size() - done;
        DWORD got = 0;
        if (!::ReadFile(file.get(), contents.bytes.data() + done,
                        static_cast<DWORD>(want < 0x40000000 ? want : 0x40000000), &got, nullptr))
            return make_error(win32::os_error_text(::GetLastError()));
        if (got == 0) break;
        done += got;
    }
    // Probes one byte past the expected end: a short count shows the file shrank, an extra byte
    // that it grew.
    char extra;
    DWORD more = 0;
    if (done != contents.bytes.size() || (::ReadFile(file.get(), &extra, 1, &more, nullptr) && more != 0))
        return make_error("it changed while being read");
    return contents;
}

Result<std::string> current_directory() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
        if (n == 0) return make_error(win32::os_error_text(::GetLastError()));
        // On success the count excludes the terminator; otherwise it is the size needed, including
        // it. A 300-character path first returns 301, then 300 with the buffer at 301.
        if (n < buffer.size()) {
            buffer.resize(n);
            return win32::narrow(buffer);
        }
        buffer.resize(n);
    }
}

}  // namespace veloria::host
