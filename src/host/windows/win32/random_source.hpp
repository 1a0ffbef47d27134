// The operating system's cryptographic random source.
#pragma once

#include <cstdint>
#include <span>

#include "support/result.hpp"

namespace veloria::host::win32 {

class RandomSource {
public:
    enum class Kind { ProcessPrng, SystemPreferredRng };

    // Looks ProcessPrng up at run time; without it (Wine, old Windows) the
    // system-preferred BCryptGenRandom generator serves. Never a weaker source.
    RandomSource();
    Kind kind() const { return process_prng_ != nullptr ? Kind::ProcessPrng : Kind::SystemPreferredRng; }
    Result<void> fill(std::span<std::uint8_t> out) const;

private:
    using ProcessPrngFn = int(__stdcall*)(std::uint8_t*, std::size_t);
    ProcessPrngFn process_prng_ = nullptr;
};

}  // namespace veloria::host::win32
