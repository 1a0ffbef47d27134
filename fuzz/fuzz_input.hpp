// Splits a fuzz input into the fields of a structured case: the first lines
// are fields, whatever follows the last of them is the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace veloria::fuzz {

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size)
        : rest_(reinterpret_cast<const char*>(data), size) {}

    // The next line, without its '\n' (all that is left if there is none).
    std::string_view line() {
        const auto end = rest_.find('\n');
        std::string_view out = rest_.substr(0, end);
        rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end + 1);
        return out;
    }
    std::string_view rest() const { return rest_; }

private:
    std::string_view rest_;
};

inline void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace veloria::fuzz
