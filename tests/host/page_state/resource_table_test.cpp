/*
 * Checks a table that keeps objects for pages under numeric ids, first alone and then inside the
 * running host. An entry is handed out only if its id, web view label, origin and type all match;
 * a miss comes back as an error with a text. Count and weight limits are kept per label, so frames
 * of different origins draw on the same room. In the host, a newly committed document or a
 * destroyed window releases the entries of its label, and a page can close its own entry by
 * command.
 */
#include <gtest/gtest.h>

#include <limits>

#include "host/page_state/resource_table.hpp"
#include "host_fixture.hpp"

namespace veloria::host::testing {
namespace {

// A resource with a weight of choice that reports its own destruction. The counter belongs to the
// test and must outlive the blob.
struct Blob final : Resource {
    static constexpr std::string_view kKind = "blob";
    explicit Blob(std::size_t bytes = 0, int* freed = nullptr) : bytes(bytes), freed(freed) {}
    ~Blob() override {
        if (freed) ++*freed;
    }
    std::string_view kind() const override { return kKind; }
    // The weight is only a declared number and nothing of that size is allocated, so tests can
    // reach the limits cheaply.
    std::size_t weight() const override { return bytes; }
    std::size_t bytes;
    int* freed;
};

struct Other final : Resource {
    static constexpr std::string_view kKind = "other";
    std::string_view kind() const override { return kKind; }
};

// kMain and kMainFrame differ only in origin, kMain and kOther only in label, so each pair tests
// one half of the owner.
const DocumentOwner kMain{"main", "https://game.example"};
const DocumentOwner kMainFrame{"main", "https://play.game.example"};
const DocumentOwner kOther{"other", "https://game.example"};

TEST(ResourceTable, IdsTypesAndOwners) {
    ResourceTable table;
    auto first = table.add(kMain, std::make_shared<Blob>());
    auto second = table.add(kMain, std::make_shared<Other>());
    ASSERT_TRUE(first && second);
    EXPECT_LT(*first, *second);

    EXPECT_TRUE(table.get<Blob>(*first, kMain));
    struct Case {
        std::uint64_t id;
        DocumentOwner owner;
        std::string error;
    };
    // The texts rely on a fresh table numbering from 1. A wrong label or origin gets the same
    // answer as an unused id, so it does not reveal that the resource exists; only the owner is
    // told of a wrong type.
    const std::vector<Case> errors = {
        {*second, kMain, "resource 2 is other, not blob"},
        {*first, DocumentOwner{"other-view", kMain.origin}, "resource 1 not found"},
        {*first, kMainFrame, "resource 1 not found"},
        {99, kMain, "resource 99 not found"},
    };
    for (const auto& c : errors) {
        auto got = table.get<Blob>(c.id, c.owner);
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().message, c.error);
    }

    ASSERT_TRUE(table.close(*first, kMain));
    auto again = table.close(*first, kMain);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().message, "resource 1 not found");
    // Added after id 1 was closed, so a table that hands out freed ids again would fail here.
    auto third = table.add(kMain, std::make_shared<Blob>());
    ASSERT_TRUE(third);
    EXPECT_GT(*third, *second) << "ids are never reused";
}

TEST(ResourceTable, CapsPerWebView) {
    ResourceTable table({.max_count = 2, .max_weight = 100});
    ASSERT_TRUE(table.add(kMain, std::make_shared<Blob>(60)));
    // 60 + 41 is 101, one over the limit, while the 40 added below makes exactly 100 and fits. The
    // refused blob must leave neither weight nor count behind.
    auto heavy = table.add(kMain, std::make_shared<Blob>(41));
    ASSERT_FALSE(heavy);
    EXPECT_NE(heavy.error().message.find("too large"), std::string::npos);
    // Adding the largest size to the 60 in use would wrap round to 59 and seem to fit, so the
    // check must not rely on the plain sum.
    EXPECT_FALSE(table.check_room("main", std::numeric_limits<std::size_t>::max()));
    auto second = table.add(kMain, std::make_shared<Blob>(40));
    ASSERT_TRUE(second);
    // This blob weighs nothing, so only the count of two can refuse it.
    auto third = table.add(kMain, std::make_shared<Blob>());
    ASSERT_FALSE(third);
    EXPECT_NE(third.error().message.find("too many"), std::string::npos);
    EXPECT_FALSE(table.add(kMainFrame, std::make_shared<Blob>())) << "a frame shares its web view's caps";
    EXPECT_TRUE(table.add(kOther, std::make_shared<Blob>(100))) << "caps are per web view";
    ASSERT_TRUE(table.close(*second, kMain));
    EXPECT_TRUE(table.add(kMain, std::make_shared<Blob>(40))) << "closing gives the room back";
}

class ResourcesCommandTest : public HostTest {};

TEST_F(ResourcesCommandTest, PagesLoseTheirResourcesWithThePage) {
    open_window("other", game_page());
    int freed = 0;
    // The table holds the only lasting reference to each blob, so the counter rises as soon as an
    // entry is dropped.
    auto id = core->resources().add(kMain, std::make_shared<Blob>(1, &freed));
    auto other = core->resources().add(kOther, std::make_shared<Blob>(1, &freed));
    ASSERT_TRUE(id && other);

    app->host_sink().document_committed("main");
    // Both owners have the same origin, so a count of 1 shows that the release goes by web view
    // label.
    EXPECT_EQ(freed, 1);
    EXPECT_FALSE(core->resources().get<Blob>(*id, kMain));
    EXPECT_TRUE(core->resources().get<Blob>(*other, kOther));
    backend.window("other")->destroy();
    EXPECT_EQ(freed, 2);
}

TEST_F(ResourcesCommandTest, CloseCommand) {
    auto id = core->resources().add(DocumentOwner{"main", game_origin()}, std::make_shared<Blob>());
    ASSERT_TRUE(id);
    struct Case {
        nlohmann::json args;
        int status;
        std::string text;
    };
    // The rows run in order against one table: the first closes the resource, so the same request
    // in the second row no longer finds it.
    const std::vector<Case> cases = {
        {{{"rid", *id}}, 200, "null"},
        {{{"rid", *id}}, 400, "resource " + std::to_string(*id) + " not found"},
        {{{"rid", -1}}, 400, "argument `rid` must be a non-negative integer"},
        {nlohmann::json::object(), 400, "missing argument `rid`"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.dump());
        auto response = http_json("plugin:resources|close", c.args, game_origin());
        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(body_text(response), c.text);
    }
}

}  // namespace
}  // namespace veloria::host::testing
