// Entry of the Linux client: the common start-up on the GTK backend.
#include <cstdlib>

#include "host/gtk/gtk_backend.hpp"
#include "main/startup.hpp"

namespace {

// Names the per-user profile folder; the same text as the definition's
// identifier, which the backend needs before the definition exists.
constexpr const char* kProfileIdentifier = "com.brightmere.veloria";

}  // namespace

int main() {
    veloria::host::gtk::GtkBackend backend(kProfileIdentifier);
    // Linux has no icon resource in the executable: no default window icon.
    const int status = veloria::main::run_client(backend, nullptr);
    std::exit(status);
}
