// GTK and WebKit call us through C function pointers; no exception may cross
// them. One that reaches this point is a defect: report it and end.
#pragma once

#include <exception>
#include <string>

#include "host/platform/fatal.hpp"

namespace veloria::host::gtk {

template <class Fn>
auto guarded(const char* what, Fn&& fn) noexcept -> decltype(fn()) {
    try {
        return fn();
    } catch (const std::exception& error) {
        fatal(std::string("uncaught exception in ") + what + ": " + error.what());
    } catch (...) {
        fatal(std::string("uncaught exception in ") + what);
    }
}

}  // namespace veloria::host::gtk
