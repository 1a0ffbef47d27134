// Where a call was written, for error reports. Clang 15 with libstdc++ 12
// gives std::source_location's defaulted argument the place of the
// declaration, not the caller; its own builtins name the caller, so Clang
// builds use them. GCC (and MinGW) keep the standard type.
#pragma once

#include <source_location>

namespace veloria {

#if defined(__clang__)
class SourceLocation {
public:
    static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                            const char* function = __builtin_FUNCTION(),
                                            unsigned line = __builtin_LINE(),
                                            unsigned column = __builtin_COLUMN()) noexcept {
        SourceLocation where;
        where.file_ = file;
        where.function_ = function;
        where.line_ = line;
        where.column_ = column;
        return where;
    }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr const char* function_name() const noexcept { return function_; }
    constexpr unsigned line() const noexcept { return line_; }
    constexpr unsigned column() const noexcept { return column_; }

private:
    const char* file_ = "";
    const char* function_ = "";
    unsigned line_ = 0;
    unsigned column_ = 0;
};
#else
using SourceLocation = std::source_location;
#endif

}  // namespace veloria
