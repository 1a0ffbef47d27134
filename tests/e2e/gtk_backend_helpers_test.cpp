// The GTK backend's pure helpers; the engine itself is covered by the
// end-to-end runs.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "host/gtk/file_drop.hpp"
#include "host/gtk/gtk_backend.hpp"
#include "host/gtk/page_requests.hpp"
#include "host/gtk/gtk_platform.hpp"
#include "host/gtk/relay_channel.hpp"
#include "host/gtk/web_environment.hpp"

namespace veloria::host::gtk {
namespace {

TEST(ThemeRule, PreferenceOrThemeName) {
    struct Case {
        bool prefer_dark;
        const char* name;
        bool dark;
    };
    // A theme name counts as dark when it ends in "dark" after a hyphen or colon, in either case
    // of the D. The bare word "dark" has no separator before it, and "Breeze-darkish" does not end
    // there, so both are light. The preference alone is enough: "Adwaita" turns dark when it is
    // set.
    const Case cases[] = {
        {false, "Adwaita", false},        {true, "Adwaita", true},
        {false, "Adwaita-dark", true},    {false, "Adwaita:dark", true},
        {false, "Yaru-Dark", true},       {false, "dark", false},
        {false, "Darkness", false},       {false, "Breeze-darkish", false},
        {false, "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(theme_is_dark(c.prefer_dark, c.name), c.dark) << c.name << " " << c.prefer_dark;
    }
}

TEST(LanguageTags, FromLocaleNames) {
    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> tags;
    };
    // Encoding and modifier are cut off, the underscore becomes a hyphen, and a repeated tag is
    // kept once, at its first place. So de_AT.UTF-8 and de_AT both give de-AT, then de.UTF-8 and
    // de both give de. C and POSIX name no language and add nothing, which can leave the list
    // empty.
    const Case cases[] = {
        {{"de_AT.UTF-8", "de_AT", "de.UTF-8", "de", "C"}, {"de-AT", "de"}},
        {{"sr_RS.UTF-8@latin", "sr_RS@latin", "sr_RS", "sr", "C"}, {"sr-RS", "sr"}},
        {{"C.UTF-8", "C"}, {}},
        {{"POSIX"}, {}},
        {{"en_US", "en", "en_US", "C"}, {"en-US", "en"}},
    };
    for (const Case& c : cases) {
        // front() needs a non-empty list, so a case without names would have to be reported
        // differently.
        EXPECT_EQ(language_tags(c.names), c.tags) << c.names.front();
    }
}

TEST(DownloadPath, KeepsTheFolderAndNeverOverwrites) {
    struct Case {
        const char* suggested;
        std::set<std::string> taken;
        const char* path;
    };
    // Just the last component of the suggested name is used, with slash and backslash both taken
    // as separators, so the result stays directly inside the folder. Where that leaves no usable
    // name, as with "..", the file is called "download". The counter goes before the last
    // extension only: archive.tar.gz becomes "archive.tar (1).gz".
    const Case cases[] = {
        {"scores.txt", {}, "/home/p/Downloads/scores.txt"},
        {"scores.txt", {"/home/p/Downloads/scores.txt"}, "/home/p/Downloads/scores (1).txt"},
        {"scores.txt",
         {"/home/p/Downloads/scores.txt", "/home/p/Downloads/scores (1).txt"},
         "/home/p/Downloads/scores (2).txt"},
        {"../../.bashrc", {}, "/home/p/Downloads/.bashrc"},
        {"/etc/passwd", {}, "/home/p/Downloads/passwd"},
        {"a\\b\\evil.exe", {}, "/home/p/Downloads/evil.exe"},
        {"..", {}, "/home/p/Downloads/download"},
        {"", {}, "/home/p/Downloads/download"},
        {"archive.tar.gz", {"/home/p/Downloads/archive.tar.gz"}, "/home/p/Downloads/archive.tar (1).gz"},
    };
    for (const Case& c : cases) {
        // The set stands in for the disk, so the test touches no real files. With the plain name
        // and " (1)" both in the set, the search has to go on to " (2)".
        const auto exists = [&](const std::string& p) { return c.taken.count(p) != 0; };
        EXPECT_EQ(download_path("/home/p/Downloads", c.suggested, exists), c.path) << c.suggested;
    }
}

TEST(FileDrop, KeepsOnlyLocalFiles) {
    // Percent escapes are decoded, so %20 comes out as a space, and the https entry is left out
    // without upsetting the order of the others.
    EXPECT_EQ(paths_from_uri_list({"file:///tmp/save%20game.dat", "https://veloria.example/x",
                                   "file:///home/p/a.png"}),
              (std::vector<std::string>{"/tmp/save game.dat", "/home/p/a.png"}));
}

TEST(GtkBackend, OriginsKeyAndChannel) {
    GtkBackend backend("com.brightmere.veloria");
    EXPECT_EQ(backend.scheme_origin("velbridge"), "velbridge://localhost");
    EXPECT_EQ(backend.scheme_origin("velasset"), "velasset://localhost");

    // Both arrays start as zeros, so a call that reported success without filling its buffer would
    // leave them equal and fail the comparison. Two real draws of 32 bytes agree by chance once in
    // 2^256.
    std::array<std::uint8_t, 32> a{};
    std::array<std::uint8_t, 32> b{};
    ASSERT_TRUE(backend.random_bytes(a).ok());
    ASSERT_TRUE(backend.random_bytes(b).ok());
    EXPECT_NE(a, b);

    const std::string channel = backend.channel_script();
    // The scripts are searched as text and not run, so rewording them can break these checks even
    // if their behaviour stays the same.
    EXPECT_NE(channel.find("Object.defineProperty(window, 'ipc'"), std::string::npos);
    EXPECT_NE(channel.find("Object.freeze"), std::string::npos);
    // No message ever leaves the page through it.
    EXPECT_EQ(channel.find("messageHandlers"), std::string::npos);

    // The key goes only to the isolated world, whose script posts to the
    // handler registered there.
    const auto isolated = backend.isolated_channel();
    // Reading through an empty optional would be undefined, hence the assertion before the fields
    // are used.
    ASSERT_TRUE(isolated.has_value());
    EXPECT_EQ(isolated->world, kBridgeWorld);
    EXPECT_NE(isolated->script_template.find("const key = __VELORIA_BRIDGE_KEY__;"), std::string::npos);
    EXPECT_NE(isolated->script_template.find("messageHandlers"), std::string::npos);
    EXPECT_NE(isolated->script_template.find(std::string("handlers.") + kRelayHandler),
              std::string::npos);
}

TEST(RelayChannel, ReadsOnlyTheIsolatedScriptsShape) {
    auto context = adopt(jsc_context_new());
    struct Case {
        const char* value;
        std::optional<RelayedCall> call;
    };
    const Case cases[] = {
        {R"('k\nhttps://veloria.example\n0\n{}')", RelayedCall{"k", "https://veloria.example", "{}"}},
        {R"('k\nhttps://veloria.example\n1\n{}')", RelayedCall{"k", "https://veloria.example", "{}", true}},
        // The page's text comes last: line breaks in it name no key or origin.
        {R"('k\nnull\n0\n\nforged\nhttps://other.example\n1\n\u00e9\u2028')",
         RelayedCall{"k", "null", "\nforged\nhttps://other.example\n1\n\xC3\xA9\xE2\x80\xA8"}},
        {R"('k\nnull\n0\n')", RelayedCall{"k", "null", ""}},
        // Only "1" or "0" says which document it is.
        {R"('k\nnull\ntrue\n{}')", std::nullopt},
        {R"('k\nnull\n1{}')", std::nullopt},
        {R"('k\nnull\n')", std::nullopt},
        {R"('k\nnull')", std::nullopt},
        {"({key: 'k', origin: 'null', top: true, text: '{}'})", std::nullopt},
        {"5", std::nullopt},
        {"null", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // A length of -1 tells the engine that the script ends at its null character.
        auto value = adopt(jsc_context_evaluate(context.get(), c.value, -1));
        const auto call = read_relayed_call(value.get());
        // Once both sides agree on having a value, c.call may be dereferenced whenever call is
        // set.
        ASSERT_EQ(call.has_value(), c.call.has_value());
        if (call) {
            EXPECT_EQ(call->key, c.call->key);
            EXPECT_EQ(call->origin, c.call->origin);
            EXPECT_EQ(call->text, c.call->text);
            EXPECT_EQ(call->top_document, c.call->top_document);
        }
    }
}

TEST(LoadErrors, TheEnginesErrorsAsTheCoreSeesThem) {
    struct Case {
        GQuark domain;
        int code;
        LoadFailure expected;
    };
    // GError codes are unique only within their domain, so domain and code have to be judged
    // together. Cancellation is reported by both GIO and WebKit, and a load interrupted by a
    // policy decision counts as cancelled too, not as a failure to reach the site.
    const Case cases[] = {
        {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, LoadFailure::Unreachable},
        {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, LoadFailure::Unreachable},
        {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, LoadFailure::Unreachable},
        {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_TRANSPORT, LoadFailure::Unreachable},
        {G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, LoadFailure::Insecure},
        {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, LoadFailure::Cancelled},
        {G_IO_ERROR, G_IO_ERROR_CANCELLED, LoadFailure::Cancelled},
        {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE, LoadFailure::Cancelled},
        {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL, LoadFailure::Other},
    };
    for (const Case& c : cases) {
        GError* error = g_error_new_literal(c.domain, c.code, "test");
        EXPECT_EQ(classify_load_error(error), c.expected) << g_quark_to_string(c.domain) << " " << c.code;
        g_error_free(error);
    }
    // A load may fail without an error object, and the function must cope with the null pointer.
    EXPECT_EQ(classify_load_error(nullptr), LoadFailure::Other);
}

}  // namespace
}  // namespace veloria::host::gtk
