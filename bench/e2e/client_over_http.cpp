// The client with the engine's reply channel left unregistered: its
// isolated-world script then sends every bridge call as an HTTP request to
// the bridge scheme, the form it falls back to. The round-trip benchmark
// sets it against the client itself.
#include <cstdlib>

#include "host/gtk/gtk_backend.hpp"
#include "main/startup.hpp"

int main() {
    veloria::host::gtk::GtkBackend backend("com.brightmere.veloria", /*reply_channel=*/false);
    const int status = veloria::main::run_client(backend, nullptr);
    std::exit(status);
}
