// Page-side scripts of this backend, embedded from .js files at build time.
#pragma once

#include <string_view>

namespace veloria::host::wv2::scripts {

// The channel object: window.ipc, frozen, forwarding to the web-message
// channel.
std::string_view channel();
// Takes outside drags from the page; the top document forwards file drags,
// the dropped files as additional objects.
std::string_view drop();

}  // namespace veloria::host::wv2::scripts
