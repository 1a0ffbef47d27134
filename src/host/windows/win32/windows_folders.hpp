// The well-known folders on Windows: the shell's known folders.
#pragma once

#include <string>

#include "host/backend.hpp"
#include "support/result.hpp"

namespace veloria::host::win32 {

Result<std::string> windows_folder(PlatformFolder folder);

}  // namespace veloria::host::win32
