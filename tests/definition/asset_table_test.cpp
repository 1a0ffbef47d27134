// The start page as this build embeds it, and the lookup rules on a small
// in-memory table.
#include "definition/asset_table.hpp"

#include <gtest/gtest.h>

#include "definition/game_site.hpp"

namespace veloria::definition {
namespace {

// Copies bytes one to one, without decoding or newline changes.
std::string text_of(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Treats "\n" as a terminator, not a separator: "a\nb\n" and "a\nb" both give two lines, and empty
// text gives none. A caller that cares about the final newline must check it separately.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));  // an unterminated last line
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// With a single key and no hashes, a file added to the embedded assets or a policy hash generated
// for the page shows up here.
TEST(BuiltInAssets, HoldOnlyTheStartPageWithNoPolicyHashes) {
    const auto table = AssetTable::built_in();
    EXPECT_EQ(table.keys(), std::vector<std::string>{"/index.html"});
    EXPECT_TRUE(table.global_csp_hashes().empty());
    EXPECT_TRUE(table.page_csp_hashes().empty());
}

TEST(BuiltInAssets, StartPageForwardsToTheGamePage) {
    // "/" has no file name; the lookup turns it into the start page, and the returned key names
    // the file that was found.
    auto page = AssetTable::built_in().get("/");
    ASSERT_TRUE(page.ok()) << page.error().message;
    EXPECT_EQ(page->key, "/index.html");
    EXPECT_EQ(page->content_type, "text/html");

    const std::string text = text_of(page->bytes);
    // Fatal, because back() on an empty string is undefined.
    ASSERT_FALSE(text.empty());
    // split_lines hides a missing final newline, so it is checked on the raw text. The next two
    // checks rule out CRLF line ends and unreplaced "@" markers.
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text.find('@'), std::string::npos) << "placeholder left in the page";

    // Built from game_page_url() so that page and code must agree on the address.
    const std::string redirect =
        "location.replace(\"" + std::string(game_page_url()) + "\");";
    const std::vector<std::string> expected = {
        "<!doctype html>",
        "<html lang=\"en\">",
        "<head>",
        "<meta charset=\"utf-8\">",
        "<title>Veloria</title>",
        "<style>",
        "html, body { margin: 0; height: 100%; background: #000; color: #00ffcc; "
        "font-family: sans-serif; display: flex; align-items: center; justify-content: center; }",
        "</style>",
        "</head>",
        "<body>",
        "<p>Veloria</p>",
        "<script>",
        redirect,
        "</script>",
        "</body></html>",
    };
    // Compares whole lines in order, so an extra, missing or reordered line fails as well as a
    // changed one.
    EXPECT_EQ(split_lines(text), expected);
    EXPECT_EQ(game_page_url(), "https://" + std::string(game_host()) + "/hra/hra.html");
}

// With one file in the table every lookup ends there. "/index" gets there by adding ".html",
// "/nope.js" by the final fallback, and "/%FF%FE" shows that undecodable bytes cause no error.
TEST(BuiltInAssets, EveryPathYieldsTheStartPage) {
    const auto table = AssetTable::built_in();
    auto root = table.get("/");
    ASSERT_TRUE(root.ok());
    for (const char* path : {"", "/", "/index.html", "/index", "/index/", "/a/b/", "/nope",
                             "/nope.js", "/%69ndex.html", "/%FF%FE", "//", "/a%2Fb"}) {
        SCOPED_TRACE(path);
        auto got = table.get(path);
        ASSERT_TRUE(got.ok()) << got.error().message;
        EXPECT_EQ(got->key, "/index.html");
        EXPECT_EQ(got->bytes, root->bytes);
    }
}

// Pins the order of the steps: one trailing "/" goes, one leading "/" goes, then percent escapes
// are decoded, and an empty result becomes "index.html". Thus "/a/b//" gives "a/b/", while "/%2F"
// gives "/" because that slash appears only after the trimming.
TEST(AssetLookup, RequestPathIsNormalised) {
    const struct {
        const char* request;
        const char* path;
    } cases[] = {
        {"", "index.html"},
        {"/", "index.html"},
        {"/index.html", "index.html"},
        {"/a/b/", "a/b"},
        {"/a/b//", "a/b/"},           // only one trailing "/" goes
        {"//x", "/x"},                // only one leading "/" goes
        {"x", "x"},
        {"/%69ndex.html", "index.html"},
        {"/%2F", "/"},                // decoding happens after the trailing "/" is removed
        {"/a%20b", "a b"},
        {"/%e2%82%ac", "\xE2\x82\xAC"},
        {"/%zz%4", "%zz%4"},          // not an escape: kept as it is
        {"/%FF", "\xEF\xBF\xBD"},
        {"/%C3", "\xEF\xBF\xBD"},     // truncated sequence
        {"/%C3%28", "\xEF\xBF\xBD("},  // bad continuation: the "(" survives
        {"/%E2%82", "\xEF\xBF\xBD"},   // one replacement for a truncated prefix
        {"/%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
        {"/%C0%AF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                 // overlong
        {"/%F0%9F%98%80", "\xF0\x9F\x98\x80"},
    };
    // The replacement counts follow the bytes. E2 82 is a valid beginning cut short and gives one
    // U+FFFD. In ED A0 80 the A0 may not follow ED, so each of the three bytes is replaced alone,
    // and C0 AF gives two for the same reason.
    for (const auto& c : cases) {
        EXPECT_EQ(asset_path_from_request(c.request), c.path) << "request \"" << c.request << "\"";
    }
}

// One-byte bodies are enough, since the lookup test compares keys, not contents.
const std::uint8_t kRoot[] = {'r'};
const std::uint8_t kPage[] = {'p'};
const std::uint8_t kPageHtml[] = {'h'};
const std::uint8_t kDirIndex[] = {'d'};
const std::uint8_t kSpace[] = {'s'};
const std::uint8_t kReplacement[] = {'u'};
// "/page" and "/page.html" both exist, as do "/docs.html" and "/docs/index.html", so a lookup that
// tried its candidates in another order would return a different key.
const AssetEntry kEntries[] = {
    {"/index.html", kRoot},
    {"/page", kPage},
    {"/page.html", kPageHtml},
    {"/docs.html", kPageHtml},
    {"/docs/index.html", kDirIndex},
    {"/guide/index.html", kDirIndex},
    {"/a b.css", kSpace},
    {"/\xEF\xBF\xBD.txt", kReplacement},
};

// For a path p the candidates are p, p.html, p/index.html and last /index.html. "/guide" has
// neither of the first two and is found as the third; "/missing" falls through to the last.
TEST(AssetLookup, CandidatesAreTriedInOrder) {
    const AssetTable table(kEntries);
    const struct {
        const char* request;
        const char* key;
    } cases[] = {
        {"/page", "/page"},                 // the path itself first
        {"/page/", "/page"},
        {"/docs", "/docs.html"},            // then with ".html", before "/index.html"
        {"/guide", "/guide/index.html"},
        {"/guide/", "/guide/index.html"},
        {"/guide/index.html", "/guide/index.html"},
        {"/missing", "/index.html"},        // finally the start page
        {"/", "/index.html"},
        {"/a%20b.css", "/a b.css"},
        {"/%FF.txt", "/\xEF\xBF\xBD.txt"},
        {"/%70age.html", "/page.html"},
    };
    // Keys are matched after decoding: "%20" finds the key with a space, and "%FF" finds the key
    // that holds U+FFFD.
    for (const auto& c : cases) {
        auto got = table.get(c.request);
        ASSERT_TRUE(got.ok()) << c.request << ": " << got.error().message;
        EXPECT_EQ(got->key, c.key) << "request \"" << c.request << "\"";
    }
}

// The fallback is an ordinary lookup too. This table lacks "/index.html", so a path that matches
// nothing else has to report an error, while "/page" still resolves through ".html".
TEST(AssetLookup, MissingFileIsAnError) {
    const AssetEntry entries[] = {{"/page.html", kPageHtml}};
    const AssetTable table(entries);
    EXPECT_TRUE(table.get("/page").ok());
    for (const char* path : {"/", "", "/other", "/index"}) {
        auto got = table.get(path);
        ASSERT_FALSE(got.ok()) << path;
        EXPECT_NE(got.error().message.find("no built-in file"), std::string::npos);
    }
}

TEST(AssetLookup, CorruptCompressedDataIsAnError) {
    const std::uint8_t garbage[] = {0xff, 0xff, 0xff, 0xff, 0x00, 0x12};
    // The true marks the bytes as compressed. The key itself is found, so the error can only come
    // from unpacking, and it must not turn into empty or partial content.
    const AssetEntry entries[] = {{"/index.html", garbage, true}};
    EXPECT_FALSE(AssetTable(entries).get("/").ok());
}

// Only an extension in the last path segment counts, so "/x.html/raw" is plain binary. Letter case
// is ignored, and an unlisted or absent extension gives application/octet-stream.
TEST(AssetLookup, ContentTypeFollowsTheExtension) {
    const struct {
        const char* key;
        const char* type;
    } cases[] = {
        {"/index.html", "text/html"},       {"/app.js", "text/javascript"},
        {"/a/site.css", "text/css"},        {"/data.json", "application/json"},
        {"/icon.png", "image/png"},         {"/logo.svg", "image/svg+xml"},
        {"/favicon.ico", "image/x-icon"},   {"/font.woff2", "application/octet-stream"},
        {"/README", "application/octet-stream"},
        {"/x.html/raw", "application/octet-stream"},
        {"/LOGO.PNG", "image/png"},
    };
    for (const auto& c : cases) EXPECT_EQ(content_type_for(c.key), c.type) << c.key;
}

}  // namespace
}  // namespace veloria::definition
