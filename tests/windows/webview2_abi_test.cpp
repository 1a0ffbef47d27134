// Checks every interface and enumerator our WebView2 declarations carry
// against the ABI facts file: a wrong IID or method order would call the wrong
// function on a real runtime, which the stand-in runtime cannot notice.
#include "host/windows/webview2/webview2_abi.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <string>

namespace wv2 = veloria::host::wv2;
using nlohmann::json;

namespace {

// Parses the facts once, on the first call, and hands out the same object afterwards. If the file
// cannot be opened, the expectation names the path and parsing the empty stream then throws.
const json& abi() {
    static const json facts = [] {
        std::ifstream in(VELORIA_ABI_JSON);
        EXPECT_TRUE(in) << "cannot open " << VELORIA_ABI_JSON;
        return json::parse(in);
    }();
    return facts;
}

// Gives lowercase hex with hyphens and no braces, 36 characters plus the terminator. The result is
// compared as text, so the facts must be written the same way.
std::string format_guid(const GUID& g) {
    char text[40];
    std::snprintf(text, sizeof text, "%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  static_cast<unsigned long>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                  g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

TEST(Webview2Abi, EveryDeclaredInterfaceMatchesTheFacts) {
    const auto& interfaces = abi().at("interfaces");
    const auto declared = wv2::declared_interfaces();
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(declared.empty());
    for (const auto& decl : declared) {
        const std::string name(decl.name);
        SCOPED_TRACE(name);
        ASSERT_TRUE(interfaces.contains(name)) << "not in the ABI facts";
        const auto& fact = interfaces.at(name);
        EXPECT_EQ(format_guid(decl.iid), fact.at("iid").get<std::string>());
        EXPECT_EQ(std::string(decl.parent), fact.at("parent").get<std::string>());
        const auto& methods = fact.at("methods");
        // The base is the slot of the interface's first own method. One that derives directly from
        // IUnknown starts at 3, after the three inherited methods, so its own methods take slots
        // 3, 4, 5 and so on.
        const auto base = fact.at("vtable_base").get<std::size_t>();
        // Must stop the test on a mismatch, because the loop indexes the declared methods by the
        // count in the facts.
        ASSERT_EQ(decl.methods.size(), methods.size()) << "own method count";
        for (std::size_t i = 0; i < methods.size(); ++i) {
            EXPECT_EQ(std::string(decl.methods[i].name), methods[i].get<std::string>())
                << "method " << i;
            EXPECT_EQ(decl.methods[i].slot, base + i) << decl.methods[i].name;
        }
    }
}

TEST(Webview2Abi, EveryDeclaredEnumeratorHasItsValue) {
    const auto& enums = abi().at("enums");
    for (const auto& e : wv2::declared_enumerators()) {
        SCOPED_TRACE(std::string(e.name));
        const std::string type(e.enum_name);
        // Both names are asserted before the lookup, so an unknown one is reported as a failure
        // instead of an exception from at().
        ASSERT_TRUE(enums.contains(type));
        ASSERT_TRUE(enums.at(type).contains(std::string(e.name)));
        EXPECT_EQ(e.value, enums.at(type).at(std::string(e.name)).get<std::uint64_t>());
    }
}

// The slot reader must see real vtable positions, not declaration counts.
TEST(Webview2Abi, SlotReaderFollowsInheritance) {
    // IUnknown's order is QueryInterface, AddRef, Release, so these are slots 1 and 2.
    EXPECT_EQ(wv2::vtable_slot(&IUnknown::AddRef), 1u);
    EXPECT_EQ(wv2::vtable_slot(&IUnknown::Release), 2u);
    // The derived interface's first own method must follow directly after the last one of its
    // parent. A reader that counted from zero for each interface would fail here.
    EXPECT_EQ(wv2::vtable_slot(&wv2::ICoreWebView2Settings2::get_UserAgent),
              wv2::vtable_slot(&wv2::ICoreWebView2Settings::put_IsBuiltInErrorPageEnabled) + 1);
}

}  // namespace
