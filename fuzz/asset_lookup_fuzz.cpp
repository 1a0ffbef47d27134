// The asset scheme: a request URL's path through the built-in file lookup.
// The input is everything after "velasset://localhost".
#include "definition/app_definition.hpp"
#include "definition/asset_table.hpp"
#include "fuzz_input.hpp"
#include "host/core/asset_handler.hpp"

using namespace veloria;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built on the first input and reused for the later ones, as the lookups just read it. The
    // empty icon source leaves the definition without an icon.
    static const auto definition = [] {
        auto built = definition::build_app_definition({});
        if (!built) std::abort();
        return std::move(built.value());
    }();
    const std::string_view path(reinterpret_cast<const char*>(data), size);

    // The path is appended as raw bytes, so it may hold zeros, "?" or invalid UTF-8.
    const auto response =
        host::serve_asset(definition, "velasset://localhost" + std::string(path), "https://veloria.example");
    // A request ends in one of two statuses, and an empty body is acceptable only with 200, as for
    // an empty file.
    fuzz::require(response.status == 200 || response.status == 500);
    fuzz::require(!response.body.empty() || response.status == 200);

    // Whatever key the lookup settles on for the path must itself be in the table.
    if (auto asset = definition.assets.get(path)) {
        fuzz::require(definition.assets.contains(asset->key));
        fuzz::require(!asset->content_type.empty());
    }
    (void)definition::asset_path_from_request(path);
    return 0;
}
