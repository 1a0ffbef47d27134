// Page-side scripts of this backend, embedded from .js files at build time.
#pragma once

#include <string_view>

namespace veloria::host::gtk::scripts {

std::string_view channel();
std::string_view window_drag();

}  // namespace veloria::host::gtk::scripts
