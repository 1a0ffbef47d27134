// The asset scheme: paths taken from scheme-form URLs, headers in order.
#include <gtest/gtest.h>

#include "host/core/asset_handler.hpp"
#include "host_fixture.hpp"

namespace veloria::host::testing {
namespace {

// The path runs from after the host to the first ? or #, and escapes such as %69 are kept as
// written. A URL with no path, with another scheme or in the http form gives an empty string, so a
// caller cannot tell these apart by the result.
TEST(AssetPathTest, FromSchemeFormUrls) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"velasset://localhost/", "/"},
        {"velasset://localhost", ""},
        {"velasset://localhost/index.html?x=1#top", "/index.html"},
        {"velasset://localhost/a/b/#f", "/a/b/"},
        {"velasset://localhost/%69ndex.html", "/%69ndex.html"},
        {"velasset://localhost?only=query", ""},
        {"http://velasset.localhost/index.html", ""},
        {"velbridge://localhost/index.html", ""},
        {"", ""},
    };
    for (const auto& [url, path] : cases) {
        EXPECT_EQ(asset_path_from_url(url), path) << url;
    }
}

class AssetHandlerTest : public HostTest {};

TEST_F(AssetHandlerTest, ServesTheStartPageWithTheWindowOrigin) {
    // A path that is not in the table gets the start page with status 200, not a 404, so all three
    // URLs must give the same answer.
    for (const std::string url : {"velasset://localhost/", "velasset://localhost/index.html?x#y",
                                  "velasset://localhost/no/such/file"}) {
        SCOPED_TRACE(url);
        std::optional<SchemeResponse> answer;
        app->host_sink().scheme_request("main", "velasset", SchemeRequest{"GET", url, {}, {}},
                                        [&](SchemeResponse r) { answer = std::move(r); });
        // No loop pass comes before this check: the asset scheme answers within the call itself.
        // It also has to stop the test, because the lines below read through the optional.
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
        // Stops the test on a wrong count, so the two lookups by index below stay in range.
        ASSERT_EQ(answer->headers.size(), 2u);
        EXPECT_EQ(answer->headers[0].name, "Access-Control-Allow-Origin");
        EXPECT_EQ(answer->headers[0].value, game_origin());
        EXPECT_EQ(answer->headers[1].name, "Content-Type");
        EXPECT_EQ(answer->headers[1].value, "text/html");
        EXPECT_NE(body_text(*answer).find("location.replace"), std::string::npos);
    }
}

TEST(AssetHandlerHeadersTest, ConfiguredHeadersAndPolicyInOrder) {
    auto definition = test_definition();
    // The configured headers come first and in the order given, then the allowed origin and the
    // content type, and the policy last. The list is compared whole, so an added or moved header
    // fails.
    definition.response_headers = std::vector<definition::ResponseHeader>{{"X-One", "1"}, {"X-Two", "2"}};
    definition.content_security_policy = "default-src 'self'";
    auto response = serve_asset(definition, "velasset://localhost/", "https://game.example");
    std::vector<std::string> names;
    for (const auto& h : response.headers) names.push_back(h.name);
    EXPECT_EQ(names, (std::vector<std::string>{"X-One", "X-Two", "Access-Control-Allow-Origin",
                                               "Content-Type", "Content-Security-Policy"}));
    EXPECT_EQ(response.headers.back().value, "default-src 'self'");
}

TEST(AssetHandlerHeadersTest, FailedLookupIs500WithTheWindowOrigin) {
    auto definition = test_definition();
    // With an empty table even the start page, which otherwise stands in for unknown paths, cannot
    // be found, so the lookup itself fails.
    definition.assets = definition::AssetTable(std::span<const definition::AssetEntry>{});
    auto response = serve_asset(definition, "velasset://localhost/index.html", "https://game.example");
    EXPECT_EQ(response.status, 500);
    // The error also carries the window's origin; without it a cross-origin script could not read
    // the text under the browser's CORS rules.
    EXPECT_EQ(header(response, "Access-Control-Allow-Origin"), "https://game.example");
    EXPECT_EQ(header(response, "Content-Type"), "text/plain; charset=utf-8");
    EXPECT_TRUE(body_text(response).starts_with("failed to serve built-in file: ")) << body_text(response);
}

}  // namespace
}  // namespace veloria::host::testing
