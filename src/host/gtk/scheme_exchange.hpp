// Turns a WebKit request for one of our schemes into the core's request, and
// the core's response back into WebKit's.
#pragma once

#include <webkit2/webkit2.h>

#include "host/backend.hpp"

namespace veloria::host::gtk {

SchemeRequest read_scheme_request(WebKitURISchemeRequest* request);

void finish_scheme_request(WebKitURISchemeRequest* request, SchemeResponse response);

// Ends a request the core never saw (its web view is gone).
void fail_scheme_request(WebKitURISchemeRequest* request, const char* message);

}  // namespace veloria::host::gtk
