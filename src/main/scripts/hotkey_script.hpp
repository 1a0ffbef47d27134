// The program's own document-start script: F11 toggles fullscreen.
#pragma once

#include <string_view>

namespace veloria::main {

std::string_view fullscreen_hotkey_script();

}  // namespace veloria::main
