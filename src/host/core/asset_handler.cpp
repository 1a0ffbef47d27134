/*
 * Answers a request for a built-in file: the URL is cut down to an asset path, the definition is
 * asked for that path, and the result becomes a response with headers and body.
 */
#include "host/core/asset_handler.hpp"

#include "host/host_schemes.hpp"

namespace veloria::host {

std::string asset_path_from_url(std::string_view url) {
    url = url.substr(0, url.find_first_of("?#"));
    const std::string prefix = std::string(kAssetScheme) + "://localhost";
    if (!url.starts_with(prefix)) return {};
    return std::string(url.substr(prefix.size()));
}

SchemeResponse serve_asset(const definition::AppDefinition& definition, std::string_view url,
                           std::string_view window_origin) {
    SchemeResponse response;
    auto asset = definition.assets.get(asset_path_from_url(url));
    if (!asset) {
        response.status = 500;
        // The failure reply names the window's origin too, so a page of that origin can read the
        // status and text across origins.
        response.headers.push_back({"Access-Control-Allow-Origin", std::string(window_origin)});
        response.headers.push_back({"Content-Type", "text/plain; charset=utf-8"});
        const std::string text = "failed to serve built-in file: " + asset.error().message;
        response.body.assign(text.begin(), text.end());
        return response;
    }
    if (definition.response_headers) {
        for (const auto& header : *definition.response_headers) {
            response.headers.push_back({header.name, header.value});
        }
    }
    response.headers.push_back({"Access-Control-Allow-Origin", std::string(window_origin)});
    response.headers.push_back({"Content-Type", asset->content_type});
    if (definition.content_security_policy) {
        response.headers.push_back({"Content-Security-Policy", *definition.content_security_policy});
    }
    response.body = std::move(asset->bytes);
    return response;
}

}  // namespace veloria::host
