// Entry of the Linux client: the common start-up on the GTK backend.
#include <cstdlib>

#include "definition/app_identity.hpp"
#include "host/gtk/gtk_backend.hpp"
#include "main/startup.hpp"

int main() {
    // The profile folder is named by the definition's identifier.
    veloria::host::gtk::GtkBackend backend(veloria::definition::kAppIdentifier);
    // Linux has no icon resource in the executable: the backend gives windows
    // the drawn application icon itself.
    const int status = veloria::main::run_client(backend, nullptr);
    std::exit(status);
}
