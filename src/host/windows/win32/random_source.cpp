#include "host/windows/win32/random_source.hpp"

#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>

#include <algorithm>

#include "host/windows/win32/win32_error.hpp"

namespace veloria::host::win32 {

RandomSource::RandomSource() {
    // Loaded for the life of the process: the pointer is kept.
    HMODULE module = ::LoadLibraryExW(L"bcryptprimitives.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module != nullptr) {
        process_prng_ = reinterpret_cast<ProcessPrngFn>(
            reinterpret_cast<void*>(::GetProcAddress(module, "ProcessPrng")));
        if (process_prng_ == nullptr) ::FreeLibrary(module);
    }
}

Result<void> RandomSource::fill(std::span<std::uint8_t> out) const {
    if (process_prng_ != nullptr) {
        // Documented never to fail; a false return is still not treated as random.
        if (!process_prng_(out.data(), out.size())) return make_error("ProcessPrng failed");
        return {};
    }
    std::size_t done = 0;
    while (done < out.size()) {
        ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(out.size() - done, 0x10000000));
        NTSTATUS status = ::BCryptGenRandom(nullptr, out.data() + done, chunk,
                                            BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        if (status < 0) return make_error("BCryptGenRandom failed: status " + hex_code(status));
        done += chunk;
    }
    return {};
}

}  // namespace veloria::host::win32
