// The embedding step run on tests/definition/fixture_dist: keys, bytes and
// substitution as the lookup sees them. Built once with Brotli-compressed
// storage and once with files stored as they are.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "definition/asset_table.hpp"
#include "definition/embedded_assets.hpp"

namespace veloria::definition {
namespace {

// Binary mode prevents newline translation, and istreambuf_iterator, unlike istream_iterator, does
// not skip whitespace, so the result is byte-exact.
std::vector<std::uint8_t> read_fixture(const std::string& relative) {
    std::ifstream in(std::string(VELORIA_FIXTURE_DIR) + "/" + relative, std::ios::binary);
    EXPECT_TRUE(in.good()) << relative;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(VELORIA_FIXTURE_SUITE, EveryFileIsKeyedByItsPathWithOneLeadingSlash) {
    const std::vector<std::string> expected = {"/a/b.html", "/a/b/index.html", "/docs/index.html",
                                               "/empty.json", "/img/dot.png", "/index.html",
                                               "/sp ace.js"};
    // Keys come back in byte order: "/a/b.html" precedes "/a/b/index.html" because "." (0x2E)
    // sorts before "/" (0x2F).
    EXPECT_EQ(AssetTable(embedded_assets()).keys(), expected);
    // The flag must match the build's storage mode for every file, or the lookup would unpack
    // plain bytes or hand out packed ones.
    for (const auto& entry : embedded_assets())
        EXPECT_EQ(entry.brotli, static_cast<bool>(VELORIA_FIXTURE_BROTLI)) << entry.key;
}

// Expected bytes are read from the fixture directory at run time, so the same table checks both
// storage modes. Files whose text is changed while embedding cannot be listed here.
TEST(VELORIA_FIXTURE_SUITE, LookupsReturnTheOriginalBytes) {
    const AssetTable table(embedded_assets());
    const struct {
        const char* request;
        const char* file;  // under fixture_dist
        const char* type;
    } cases[] = {
        {"/a/b", "a/b.html", "text/html"},  // ".html" comes before "/index.html"
        {"/a/b/", "a/b.html", "text/html"},
        {"/a/b/index.html", "a/b/index.html", "text/html"},
        {"/docs", "docs/index.html", "text/html"},
        {"/img/dot.png", "img/dot.png", "image/png"},  // binary, placeholder untouched
        {"/empty.json", "empty.json", "application/json"},
        {"/sp%20ace.js", "sp ace.js", "text/javascript"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        auto got = table.get(c.request);
        ASSERT_TRUE(got.ok()) << got.error().message;
        // The key shows which candidate won; "/a/b/" loses its slash first and then finds the same
        // file as "/a/b".
        EXPECT_EQ(got->key, "/" + std::string(c.file));
        EXPECT_EQ(got->bytes, read_fixture(c.file));
        EXPECT_EQ(got->content_type, c.type);
    }
}

// Nothing matches this path, so the start page answers. Its text is compared with a literal
// because the embedded copy holds the substituted address and differs from the file on disk.
TEST(VELORIA_FIXTURE_SUITE, TextFilesGetTheGamePageUrl) {
    auto got = AssetTable(embedded_assets()).get("/nothing/here");
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(got->key, "/index.html");
    EXPECT_EQ(got->bytes, bytes_of("start https://fixture.example/start\n"));
}

}  // namespace
}  // namespace veloria::definition
