// The well-known folders on Linux: XDG base directories and user
// directories, as GLib reads them.
#pragma once

#include <string>

#include "host/rules/known_folders.hpp"
#include "support/result.hpp"

namespace veloria::host::gtk {

Result<std::string> linux_folder(PlatformFolder folder);

}  // namespace veloria::host::gtk
