// Win32 error codes, HRESULTs and NTSTATUS values as the host's error texts:
// the one place that asks Windows for its own message.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "support/result.hpp"
#include "support/source_location.hpp"

namespace veloria::host::win32 {

// "0x80070005".
std::string hex_code(long code);

// Windows' text for a Win32 error code without its line break and final full
// stop ("Access is denied"); empty when Windows has none.
std::string system_message(DWORD code);

// "os error 5: Access is denied"; the system text is left out when Windows
// has none.
std::string os_error_text(DWORD code);

// "0x80070002 (The system cannot find the file specified.)"; the system text
// is left out when Windows has none.
std::string hresult_text(HRESULT code);

// "<doing>: " + os_error_text(code).
Error os_error(std::string_view doing, DWORD code = ::GetLastError(),
               SourceLocation where = SourceLocation::current());

}  // namespace veloria::host::win32
