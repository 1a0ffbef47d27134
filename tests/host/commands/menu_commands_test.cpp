// The menu group through the bridge, with the headless backend recording
// what would be shown natively.
#include <gtest/gtest.h>

#include "host/menus/menu_model.hpp"
#include "host/menus/menu_router.hpp"
#include "host/page_state/image_resource.hpp"
#include "host/rules/image_scale.hpp"
#include "host_fixture.hpp"

namespace veloria::host::testing {
namespace {

using Json = nlohmann::json;

// Covers the general parser, which judges only the form of a key. What a page may claim is a
// stricter question with its own parser, tested next.
TEST(MenuAccelerator, ParsesAndRejects) {
    struct Good {
        std::string text;
        bool ctrl, shift, alt, super;
        std::string key;
        std::string label;
    };
    // The key is stored under one spelling whatever was typed: "pagedown" becomes PageDown and
    // "ArrowUp" becomes Up. CmdOrCtrl and Command both set ctrl. In "Ctrl++" the last plus is the
    // key itself, stored as Plus but still shown as "+" in the label.
    const std::vector<Good> good = {
        {"CmdOrCtrl+S", true, false, false, false, "S", "Ctrl+S"},
        {"Ctrl+Shift+F5", true, true, false, false, "F5", "Ctrl+Shift+F5"},
        {"alt+shift+pagedown", false, true, true, false, "PageDown", "Alt+Shift+PageDown"},
        {"Super+1", false, false, false, true, "1", "Super+1"},
        {"Ctrl++", true, false, false, false, "Plus", "Ctrl++"},
        {"F24", false, false, false, false, "F24", "F24"},
        {"Command+ArrowUp", true, false, false, false, "Up", "Ctrl+Up"},
    };
    for (const auto& c : good) {
        SCOPED_TRACE(c.text);
        auto parsed = parse_accelerator(c.text);
        ASSERT_TRUE(parsed) << parsed.error().message;
        EXPECT_EQ(parsed->ctrl, c.ctrl);
        EXPECT_EQ(parsed->shift, c.shift);
        EXPECT_EQ(parsed->alt, c.alt);
        EXPECT_EQ(parsed->super, c.super);
        EXPECT_EQ(parsed->key, c.key);
        EXPECT_EQ(parsed->label, c.label);
    }
    // "Ctrl+" ends in an empty part, while "Ctrl++" above names the plus key. The key has to come
    // last, so in "S+Ctrl" the S is read as a modifier and refused. F0 and F25 lie just outside
    // the function keys.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"", "expected modifiers and one key, as Ctrl+S"},
        {"Ctrl+", "empty key or modifier"},
        {"Ctrl+Shift", "no key after the modifiers"},
        {"Ctrl+Ctrl+S", "modifier `Ctrl` given twice"},
        {"S+Ctrl", "`S` is no modifier"},
        {"Ctrl+F0", "unknown key `F0`"},
        {"Ctrl+F25", "unknown key `F25`"},
        {"Hyper+K", "`Hyper` is no modifier"},
        {"Ctrl+Ä", "unknown key `Ä`"},
    };
    for (const auto& [text, why] : bad) {
        auto parsed = parse_accelerator(text);
        ASSERT_FALSE(parsed) << text;
        // The message quotes the text exactly as given, so the page can find its own mistake.
        EXPECT_EQ(parsed.error().message, "invalid accelerator `" + text + "`: " + why);
    }
}

TEST(MenuAccelerators, WindowManagementKeysStayTheDesktops) {
    // Extra modifiers do not free a reserved key, as Alt+Shift+Tab and Ctrl+Alt+F4 show. Case and
    // spelling do not matter either, and Meta counts as Super.
    for (std::string text : {"Alt+F4", "alt+f4", "Alt+Space", "Alt+Tab", "Alt+Shift+Tab", "Alt+Esc",
                             "Alt+Escape", "Ctrl+Alt+F4", "Super+L", "Super+Tab", "Meta+D", "Ctrl+Super+Left"}) {
        auto parsed = parse_page_accelerator(text);
        ASSERT_FALSE(parsed) << text;
        EXPECT_EQ(parsed.error().message,
                  "accelerator `" + text + "` belongs to the desktop: pages cannot claim Alt+F4, Alt+Space, "
                  "Alt+Tab, Alt+Esc or any Super combination");
        // The same text passes the general parser, which proves that the refusal above comes from
        // the page rule and not from a malformed key.
        EXPECT_TRUE(parse_accelerator(text)) << "a well-formed key: " << text;
    }
    // Near neighbours of the reserved keys: F4, Tab, Space and Escape are free without Alt, and
    // Alt is free with other keys.
    for (std::string text : {"F4", "Ctrl+F4", "Alt+F5", "Alt+S", "Shift+Tab", "Ctrl+Space", "Escape"}) {
        EXPECT_TRUE(parse_page_accelerator(text)) << text;
    }
}

// Calls menu commands as the page of window "main" and reads the outcome in two places: the JSON
// answers, and what the headless window recorded as shown. Bar rebuilds are posted work, so a test
// must run that work before it looks at a changed bar.
class MenuTest : public HostTest {
protected:
    struct Answer {
        int status;
        Json value;       // the JSON answer when status is 200
        std::string text;
    };

    // Returns failures as well, for tests that expect them. The value stays null unless the status
    // is 200, because an error body is plain text and parsing it as JSON would throw.
    Answer call(const std::string& command, const Json& args) {
        auto response = http_json("plugin:menu|" + command, args, game_origin());
        Answer out{response.status, nullptr, body_text(response)};
        if (response.status == 200) out.value = Json::parse(out.text);
        return out;
    }

    // For calls that must succeed. A failure is recorded with the command and its arguments but
    // does not stop the test, and the value returned is then null.
    Json ok(const std::string& command, const Json& args) {
        auto answer = call(command, args);
        EXPECT_EQ(answer.status, 200) << command << " " << args.dump() << ": " << answer.text;
        return answer.value;
    }

    // Relies on the implicit conversion from JSON to a number, which throws if the call failed and
    // there is no id.
    std::uint64_t new_menu(const Json& items) { return ok("new", {{"items", items}})["rid"]; }

    // The window must still exist: the backend returns null for one that has been destroyed, and
    // this does not check.
    HeadlessMenus& menus(const std::string& label = "main") {
        return backend.window(label)->recorded_menus();
    }

    // Menu events delivered to `label`'s page: the payloads.
    std::vector<Json> menu_events(const std::string& label = "main") {
        // Collected anew from all scripts the window has recorded, so events from earlier in a
        // test are in the list each time.
        std::vector<Json> out;
        for (const auto& script : backend.window(label)->scripts()) {
            for (const auto& call : parse_event_delivery(script)) {
                if (call.value["event"] == kMenuEvent) out.push_back(call.value["payload"]);
            }
        }
        return out;
    }

    void listen_for_menu_events() {
        // Tests do this before the first pick, as menu_events() finds only what was delivered to
        // the page's scripts.
        ASSERT_TRUE(core->events().listen(std::string(kMenuEvent), EventTarget{}, 9, "main"));
    }

    // One opaque red pixel, added straight to the store under the page's own owner so that
    // commands can find it by id.
    std::uint64_t add_image() {
        auto id = core->resources().add(
            DocumentOwner{"main", game_origin()}, std::make_shared<ImageResource>(RgbaImage{1, 1, {255, 0, 0, 255}}));
        return id.value();
    }
};

// Tests depend on the order and on which entries lack an id: the separator, Help and copy get
// item-1, item-2 and item-3.
const Json kGameItems = Json::array({
    {{"kind", "normal"}, {"id", "save"}, {"text", "Save"}, {"accelerator", "CmdOrCtrl+S"}},
    {{"kind", "check"}, {"id", "music"}, {"text", "Music"}, {"checked", true}},
    {{"kind", "separator"}},
    {{"kind", "normal"}, {"text", "Help"}, {"enabled", false}},
    {{"kind", "predefined"}, {"item", "copy"}},
});

TEST_F(MenuTest, BuildsReadsAndChangesItems) {
    auto created = ok("new", {{"items", kGameItems}});
    const std::uint64_t rid = created["rid"];
    ASSERT_EQ(created["items"].size(), 5u);
    // The answer describes the whole item: enabled, which was not given, is filled in, and the
    // accelerator comes back as the page wrote it, not as the label Ctrl+S.
    EXPECT_EQ(created["items"][0],
              (Json{{"kind", "normal"}, {"id", "save"}, {"text", "Save"}, {"enabled", true},
                    {"accelerator", "CmdOrCtrl+S"}}));
    EXPECT_EQ(created["items"][2], (Json{{"kind", "separator"}, {"id", "item-1"}}));
    EXPECT_EQ(created["items"][3]["id"], "item-2") << "generated ids count per menu";
    // The text of a predefined item comes from the host; the page named only the item.
    EXPECT_EQ(created["items"][4],
              (Json{{"kind", "predefined"}, {"id", "item-3"}, {"text", "Copy"}, {"enabled", true},
                    {"item", "copy"}}));

    const Json item = {{"rid", rid}, {"id", "music"}};
    EXPECT_EQ(ok("is_checked", item), true);
    // Every setter below is followed by its getter, so each change is checked as stored in the
    // menu resource; no window shows this menu.
    ok("set_checked", {{"rid", rid}, {"id", "music"}, {"value", false}});
    EXPECT_EQ(ok("is_checked", item), false);
    ok("set_text", {{"rid", rid}, {"id", "music"}, {"text", "Music & sound"}});
    // The ampersand comes back unchanged, as plain text.
    EXPECT_EQ(ok("text", item), "Music & sound");
    ok("set_enabled", {{"rid", rid}, {"id", "music"}, {"value", false}});
    EXPECT_EQ(ok("is_enabled", item), false);
    ok("set_accelerator", {{"rid", rid}, {"id", "music"}, {"accelerator", "Ctrl+M"}});
    EXPECT_EQ(ok("get", item)["accelerator"], "Ctrl+M");
    // Null is how a page takes an accelerator away again.
    ok("set_accelerator", {{"rid", rid}, {"id", "music"}, {"accelerator", nullptr}});
    // Indexing an absent key of a JSON object that is not const also gives null, so this holds
    // whether the key is null or left out.
    EXPECT_EQ(ok("get", item)["accelerator"], nullptr);

    // Order: prepend, insert, append, then removal by id and by position.
    ok("prepend", {{"rid", rid}, {"items", {{{"kind", "normal"}, {"id", "first"}, {"text", "F"}}}}});
    // Positions count from 0 in the menu as it stands now: first, save, then the two new items,
    // then music and the rest.
    auto inserted = ok("insert", {{"rid", rid}, {"position", 2},
                                  {"items", {{{"kind", "normal"}, {"id", "mid"}, {"text", "M"}},
                                             {{"kind", "normal"}, {"text", "N"}}}}});
    EXPECT_EQ(inserted.size(), 2u);
    // Numbering goes on after item-3, the last id given out when the menu was made.
    EXPECT_EQ(inserted[1]["id"], "item-4");
    ok("append", {{"rid", rid}, {"items", {{{"kind", "normal"}, {"id", "last"}, {"text", "L"}}}}});
    // Removal answers with the item removed, which is how both calls can be checked here. Once
    // save is gone, first is still at position 0.
    EXPECT_EQ(ok("remove", {{"rid", rid}, {"id", "save"}})["id"], "save");
    EXPECT_EQ(ok("remove_at", {{"rid", rid}, {"position", 0}})["id"], "first");
    std::vector<std::string> ids;
    for (const auto& entry : ok("items", {{"rid", rid}})) ids.push_back(entry["id"]);
    // The order left after all the steps: mid and item-4 were inserted before music, and last was
    // appended at the end.
    EXPECT_EQ(ids, (std::vector<std::string>{"mid", "item-4", "music", "item-1", "item-2",
                                             "item-3", "last"}));
}

TEST_F(MenuTest, CommandErrors) {
    // Five items, so the valid positions for removal are 0 to 4; the range errors below name this
    // count.
    const std::uint64_t rid = new_menu(kGameItems);
    const std::uint64_t image = add_image();
    const std::uint64_t parent = new_menu(Json::array());
    const std::uint64_t child =
        new_menu(Json::array({{{"kind", "normal"}, {"id", "x"}, {"text", "X"}}}));
    // Puts child under parent. The cases below need this link to try a cycle and a second parent
    // for the same menu.
    ok("append", {{"rid", parent}, {"items", {{{"kind", "submenu"}, {"text", "C"}, {"rid", child}}}}});
    const std::string menu = "menu " + std::to_string(rid);
    struct Case {
        std::string command;
        Json args;
        std::string text;
    };
    // Each call must fail and change nothing: later cases count on five items and on the ids save,
    // item-1 and item-3. "item 0" in a message is the place within the list sent, not within the
    // menu. The two items called `a` clash with each other, so ids are compared inside one batch
    // too.
    const std::vector<Case> cases = {
        {"items", {{"rid", 999}}, "resource 999 not found"},
        {"items", {{"rid", image}}, "resource " + std::to_string(image) + " is image, not menu"},
        {"items", Json::object(), "missing argument `rid`"},
        {"get", {{"rid", rid}, {"id", "nope"}}, "item `nope` not found in " + menu},
        {"remove", {{"rid", rid}, {"id", "nope"}}, "item `nope` not found in " + menu},
        {"remove_at", {{"rid", rid}, {"position", 5}}, "position 5 is out of range: " + menu + " has 5 items"},
        {"insert", {{"rid", rid}, {"position", 6}, {"items", {{{"kind", "separator"}}}}},
         "position 6 is out of range: " + menu + " has 5 items"},
        {"append", {{"rid", rid}, {"items", {{{"kind", "normal"}, {"id", "save"}, {"text", "S"}}}}},
         "item id `save` is already used in " + menu},
        {"append", {{"rid", rid}, {"items", {{{"kind", "normal"}, {"id", "a"}, {"text", "A"}},
                                             {{"kind", "normal"}, {"id", "a"}, {"text", "B"}}}}},
         "item id `a` is already used in " + menu},
        {"append", {{"rid", rid}, {"items", {{{"kind", "normal"}, {"text", "S"}, {"accelerator", "Ctrl+Nope"}}}}},
         "item 0: invalid accelerator `Ctrl+Nope`: unknown key `Nope`"},
        {"append", {{"rid", rid}, {"items", {{{"kind", "fancy"}, {"text", "S"}}}}},
         "item 0: unknown item kind `fancy`: expected normal, check, icon, separator, submenu or predefined"},
        {"append", {{"rid", rid}, {"items", {{{"kind", "normal"}}}}}, "item 0: missing argument `text`"},
        {"append", {{"rid", rid}, {"items", {{{"kind", "normal"}, {"text", "a\tb"}}}}},
         "item 0: argument `text` must not hold control characters"},
        {"append", {{"rid", rid}, {"items", {{{"kind", "predefined"}, {"item", "print"}}}}},
         "item 0: unknown predefined item `print`"},
        {"append", {{"rid", rid}, {"items", {{{"kind", "icon"}, {"text", "I"}, {"icon", rid}}}}},
         "item 0: resource " + std::to_string(rid) + " is menu, not image"},
        {"append", {{"rid", rid}, {"items", {{{"kind", "submenu"}, {"text", "S"}, {"rid", rid}}}}},
         menu + " cannot be its own submenu"},
        {"append", {{"rid", child}, {"items", {{{"kind", "submenu"}, {"text", "P"}, {"rid", parent}}}}},
         "menu " + std::to_string(parent) + " holds menu " + std::to_string(child) +
             ": it cannot become its submenu"},
        {"append", {{"rid", rid}, {"items", {{{"kind", "submenu"}, {"text", "C"}, {"rid", child}}}}},
         "menu " + std::to_string(child) + " is already a submenu; remove it there first"},
        {"append", {{"rid", rid}}, "missing argument `items`"},
        {"set_text", {{"rid", rid}, {"id", "item-1"}, {"text", "x"}}, "item `item-1` of " + menu + " is a separator"},
        {"set_checked", {{"rid", rid}, {"id", "save"}, {"value", true}}, "item `save` of " + menu + " is not a check item"},
        {"is_checked", {{"rid", rid}, {"id", "save"}}, "item `save` of " + menu + " is not a check item"},
        {"set_enabled", {{"rid", rid}, {"id", "save"}, {"value", "yes"}}, "argument `value` must be a boolean"},
        {"set_accelerator", {{"rid", rid}, {"id", "item-3"}, {"accelerator", "Ctrl+K"}},
         "item `item-3` of " + menu + " takes no accelerator"},
        {"set_accelerator", {{"rid", rid}, {"id", "save"}, {"accelerator", "Ctrl+Shift"}},
         "invalid accelerator `Ctrl+Shift`: no key after the modifiers"},
        {"set_accelerator", {{"rid", rid}, {"id", "save"}, {"accelerator", "Alt+F4"}},
         "accelerator `Alt+F4` belongs to the desktop: pages cannot claim Alt+F4, Alt+Space, Alt+Tab, "
         "Alt+Esc or any Super combination"},
        {"append", {{"rid", rid}, {"items", {{{"kind", "normal"}, {"text", "Q"}, {"accelerator", "Alt+Space"}}}}},
         "item 0: accelerator `Alt+Space` belongs to the desktop: pages cannot claim Alt+F4, Alt+Space, "
         "Alt+Tab, Alt+Esc or any Super combination"},
        {"set_icon", {{"rid", rid}, {"id", "save"}, {"icon", image}}, "item `save` of " + menu + " is not an icon item"},
        {"popup", {{"rid", rid}, {"at", {{"x", "1"}, {"y", 2}}}}, "argument `at.x` must be a finite number"},
        {"popup", {{"rid", parent + 100}}, "resource " + std::to_string(parent + 100) + " not found"},
        {"set_as_help_menu_for_nsapp", {{"rid", rid}}, "not supported on this platform"},
        {"set_as_windows_menu_for_nsapp", {{"rid", rid}}, "not supported on this platform"},
    };
    for (const auto& c : cases) {
        // Many cases share a command, so the trace prints the arguments as well to show which one
        // failed.
        SCOPED_TRACE(c.command + " " + c.args.dump());
        auto answer = call(c.command, c.args);
        EXPECT_EQ(answer.status, 400);
        EXPECT_EQ(answer.text, c.text);
    }
    // One of the failed batches began with an item that was fine by itself, so a count of five
    // shows that a list is taken as a whole or not at all.
    EXPECT_EQ(ok("items", {{"rid", rid}}).size(), 5u) << "a failed batch adds nothing";
    // Menus are the calling page's own.
    auto theirs = core->resources().add(DocumentOwner{"other", game_origin()}, std::make_shared<MenuResource>());
    ASSERT_TRUE(theirs);
    // The text is the same as for an id that was never given out, so a page cannot tell that
    // another page holds a resource with that number.
    EXPECT_EQ(call("items", {{"rid", *theirs}}).text, "resource " + std::to_string(*theirs) + " not found");
}

TEST_F(MenuTest, SizeAndDepthAreBounded) {
    Json many = Json::array();
    // The loop includes its upper bound and so builds one item more than the limit.
    for (std::size_t i = 0; i <= kMaxMenuItems; ++i) many.push_back({{"kind", "separator"}});
    EXPECT_EQ(call("new", {{"items", many}}).text,
              "a menu holds at most " + std::to_string(kMaxMenuItems) + " items");

    std::uint64_t inner = new_menu(Json::array({{{"kind", "normal"}, {"text", "deep"}}}));
    // Builds from the inside out. The innermost menu is level 1, so after the loop `inner` is
    // exactly at the depth limit, and every step up to there has to succeed.
    for (std::size_t level = 2; level <= kMaxMenuDepth; ++level) {
        inner = new_menu(Json::array({{{"kind", "submenu"}, {"text", "S"}, {"rid", inner}}}));
    }
    // Wraps the chain once more, which makes it a single level too deep.
    auto too_deep = call("new", {{"items", {{{"kind", "submenu"}, {"text", "S"}, {"rid", inner}}}}});
    EXPECT_EQ(too_deep.text, "submenus nested more than " + std::to_string(kMaxMenuDepth) + " levels deep");
}

TEST_F(MenuTest, WindowMenuShowsAndFollowsChanges) {
    const std::uint64_t image = add_image();
    const std::uint64_t sub = new_menu(Json::array({
        {{"kind", "icon"}, {"id", "gem"}, {"text", "Gem"}, {"icon", image}},
    }));
    const std::uint64_t rid = new_menu(Json::array({
        {{"kind", "submenu"}, {"id", "game"}, {"text", "Game"}, {"rid", sub}},
        {{"kind", "check"}, {"id", "music"}, {"text", "Music"}, {"checked", true}, {"accelerator", "Ctrl+M"}},
        {{"kind", "predefined"}, {"item", "cut"}},
    }));
    // Two menus are involved from here on: the bar itself and the submenu it holds, each changed
    // through its own id.
    ok("set_as_window_menu", {{"rid", rid}});
    ASSERT_TRUE(menus().bar);
    // Used only until the first change. Later checks go through menus() again, because a rebuild
    // may replace the bar and these items with it.
    const auto& bar = menus().bar->items;
    ASSERT_EQ(bar.size(), 3u);
    EXPECT_EQ(bar[0].kind, NativeMenuItem::Kind::Submenu);
    ASSERT_EQ(bar[0].children.size(), 1u);
    ASSERT_TRUE(bar[0].children[0].icon);
    EXPECT_EQ(bar[0].children[0].icon->pixels, (std::vector<std::uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(bar[1].kind, NativeMenuItem::Kind::Check);
    EXPECT_TRUE(bar[1].checked);
    ASSERT_TRUE(bar[1].accelerator);
    EXPECT_EQ(bar[1].accelerator->label, "Ctrl+M");
    // The page gave this key itself, so the menu takes it. Compare the cut item below, whose key
    // is only displayed.
    EXPECT_TRUE(bar[1].claims_accelerator);
    ASSERT_TRUE(bar[2].accelerator);
    // The page gave no accelerator for cut; the host adds the usual one for display.
    EXPECT_EQ(bar[2].accelerator->label, "Ctrl+X");
    EXPECT_FALSE(bar[2].claims_accelerator) << "edit keys stay with the web view";

    // A change in a submenu rebuilds the bar once the call has returned.
    const int before = menus().bar_changes;
    ok("set_text", {{"rid", sub}, {"id", "gem"}, {"text", "Ruby"}});
    // This item has a key, and turning such an item on or off calls for a rebuild. The text change
    // before it falls into the same turn, so the two together count as one.
    ok("set_enabled", {{"rid", rid}, {"id", "music"}, {"value", false}});
    // The bar changes only when this posted work runs, which is what lets several calls share one
    // rebuild.
    backend.run_posted();
    EXPECT_EQ(menus().bar_changes, before + 1);
    EXPECT_EQ(menus().bar->items[0].children[0].text, "Ruby");
    EXPECT_FALSE(menus().bar->items[1].enabled);

    // The page going removes the bar; the window stays.
    app->host_sink().document_committed("main");
    EXPECT_FALSE(menus().bar);
    // The id died with the old document, although the new page has the same window and origin.
    EXPECT_EQ(call("items", {{"rid", rid}}).status, 400);
}

TEST_F(MenuTest, PicksReachTheOwnerPageOrAct) {
    listen_for_menu_events();
    // The other window listens for the same event, so its silence below means that the event was
    // not sent there, not that nobody was listening.
    ASSERT_TRUE(core->events().listen(std::string(kMenuEvent), EventTarget{}, 10, "other"));
    open_window("other", game_page());
    const std::uint64_t rid = new_menu(Json::array({
        {{"kind", "normal"}, {"id", "save"}, {"text", "Save"}},
        {{"kind", "check"}, {"id", "music"}, {"text", "Music"}},
        {{"kind", "normal"}, {"id", "off"}, {"text", "Off"}, {"enabled", false}},
        {{"kind", "predefined"}, {"item", "copy"}},
        {{"kind", "predefined"}, {"item", "fullscreen"}},
    }));
    ok("set_as_window_menu", {{"rid", rid}});
    const auto& bar = menus().bar->items;
    auto& sink = app->host_sink();
    // The host numbers its native items and the surface reports a pick by that number, so the test
    // sends back the numbers read from the bar.
    sink.menu_command("main", bar[0].command);
    sink.menu_command("main", bar[1].command);
    sink.menu_command("main", bar[2].command);  // disabled: nothing
    sink.menu_command("main", 4242);           // unknown: nothing
    // Music was created without a checked value and so starts unchecked. Picking it flips it, and
    // the event carries the new state.
    EXPECT_EQ(menu_events(), (std::vector<Json>{{{"menu", rid}, {"id", "save"}},
                                                {{"menu", rid}, {"id", "music"}, {"checked", true}}}));
    EXPECT_TRUE(menu_events("other").empty()) << "only the owner page hears its menus";
    // The flip is kept in the menu resource as well, so the page reads the same state that the
    // event reported.
    EXPECT_EQ(ok("is_checked", {{"rid", rid}, {"id", "music"}}), true);

    // Copy is carried out by the window's menu surface; no menu event tells the page about it.
    sink.menu_command("main", bar[3].command);
    EXPECT_EQ(menus().performed, (std::vector<MenuAction>{MenuAction::Copy}));

    // Fullscreen toggles as F11 does: the frame shows exactly when windowed.
    HeadlessWindow* window = backend.window("main");
    // The window starts in fullscreen, so the first toggle must leave it.
    ASSERT_TRUE(window->is_fullscreen());
    sink.menu_command("main", bar[4].command);
    backend.run_posted();
    EXPECT_FALSE(window->is_fullscreen());
    EXPECT_TRUE(window->decorations());
    EXPECT_EQ(menu_events().size(), 2u) << "predefined items do their own action only";

    // A removed item no longer answers to its old number.
    ok("remove", {{"rid", rid}, {"id", "save"}});
    // No posted work has run since the removal, so the old number must be dead at once and not
    // only after the bar is rebuilt.
    sink.menu_command("main", 1);
    EXPECT_EQ(menu_events().size(), 2u);
}

TEST_F(MenuTest, CloseWindowAndQuitTakeTheUsualRoads) {
    const std::uint64_t rid = new_menu(Json::array({
        {{"kind", "predefined"}, {"item", "close_window"}},
        {{"kind", "predefined"}, {"item", "quit"}},
    }));
    // The position accepts fractions: 20.5 has to arrive unrounded.
    ok("popup", {{"rid", rid}, {"at", {{"x", 10}, {"y", 20.5}}}});
    ASSERT_EQ(menus().popups.size(), 1u);
    ASSERT_TRUE(menus().popups[0].at);
    EXPECT_EQ(menus().popups[0].at->y, 20.5);
    const auto close = menus().popups[0].menu.items[0].command;
    const auto quit = menus().popups[0].menu.items[1].command;
    // Popup items are numbered from a range of their own, so a pick from a context menu cannot be
    // taken for one from the bar.
    EXPECT_GE(close, MenuRouter::kFirstPopupCommand);

    // A page listener for the close request keeps the window, as for the user's close.
    ASSERT_TRUE(core->events().listen(Listener{"veloria:close-requested", 0, EventTarget{EventTarget::Kind::Window, "main"},
                                               3, "main", game_origin(), /*holds_close=*/true}));
    app->host_sink().menu_command("main", close);
    backend.run_posted();
    // The listener holds the close, so the window stays and the page gets to decide.
    ASSERT_NE(backend.window("main"), nullptr);
    EXPECT_FALSE(backend.quit_status);

    // The listener is still registered but does not hold back quit. The pick also shows that the
    // popup's numbers stay good after a first one was used.
    app->host_sink().menu_command("main", quit);
    backend.run_posted();
    EXPECT_EQ(backend.quit_status, 0);
}

// The counterpart of the test above: with no listener to hold it, the same item destroys the
// window.
TEST_F(MenuTest, CloseWindowWithoutListenerDestroysIt) {
    const std::uint64_t rid = new_menu(Json::array({{{"kind", "predefined"}, {"item", "close_window"}}}));
    ok("popup", {{"rid", rid}});
    EXPECT_FALSE(menus().popups[0].at) << "no position: at the cursor";
    app->host_sink().menu_command("main", menus().popups[0].menu.items[0].command);
    backend.run_posted();
    // Any use of menus() after this point would go through a null window.
    EXPECT_EQ(backend.window("main"), nullptr);
    EXPECT_EQ(backend.quit_status, 0) << "the last window is gone";
}

TEST_F(MenuTest, DefaultMenuAndAppMenu) {
    auto created = ok("create_default", Json::object());
    const std::uint64_t rid = created["rid"];
    std::vector<std::string> top;
    for (const auto& entry : created["items"]) top.push_back(entry["text"]);
    EXPECT_EQ(top, (std::vector<std::string>{"Edit", "Window"}));
    // A separator has no "item" key, so the default "-" marks its place in the list.
    std::vector<std::string> window_items;
    // The description of a submenu carries its own id, so a page can read and change the nested
    // menus of the default menu like any other.
    for (const auto& entry : ok("items", {{"rid", created["items"][1]["rid"]}})) {
        window_items.push_back(entry.value("item", "-"));
    }
    EXPECT_EQ(window_items, (std::vector<std::string>{"minimize", "maximize", "fullscreen", "-",
                                                      "close_window", "quit"}));

    ok("set_as_app_menu", {{"rid", rid}});
    ASSERT_TRUE(menus().bar);
    // Opened after the call, so the host must remember the app menu and not just hand it to the
    // windows open at that moment.
    HeadlessWindow& later = open_window("later", game_page());
    ASSERT_TRUE(later.recorded_menus().bar) << "windows opened later get the app menu";
    EXPECT_EQ(later.recorded_menus().bar->items.size(), 2u);

    // A window menu takes the app menu's place in its own window only.
    const std::uint64_t own = new_menu(Json::array({{{"kind", "normal"}, {"text", "Own"}}}));
    ok("set_as_window_menu", {{"rid", own}});
    EXPECT_EQ(menus().bar->items[0].text, "Own");
    // The later window has no menu of its own and keeps showing the app menu, whose first entry is
    // Edit.
    EXPECT_EQ(later.recorded_menus().bar->items[0].text, "Edit");

    // Closing the app menu's handle removes it where it shows.
    EXPECT_EQ(http_json("plugin:resources|close", {{"rid", rid}}, game_origin()).status, 200);
    EXPECT_FALSE(later.recorded_menus().bar);
    // The main window shows its own menu by now, so closing the app menu must not touch it.
    EXPECT_TRUE(menus().bar);
}

}  // namespace
}  // namespace veloria::host::testing

namespace veloria::host::testing {
namespace {

// Holds `weight` bytes of a page's budget without allocating them.
class Ballast final : public Resource {
public:
    static constexpr std::string_view kKind = "ballast";
    explicit Ballast(std::size_t weight) : weight_(weight) {}
    std::string_view kind() const override { return kKind; }
    std::size_t weight() const override { return weight_; }

private:
    // Nothing changes it after construction, so a ballast weighs the same when it is added and
    // when it is closed.
    std::size_t weight_;
};

// Adds helpers that bring the page's budget to an exact number of bytes. Weights are measured as
// the difference in room before and after a call.
class MenuBudgetTest : public MenuTest {
protected:
    // Leaves exactly `room` bytes of the main page's budget; the ballast's id.
    std::uint64_t leave_room(std::size_t room) {
        // The wanted room must not exceed what is free now. The subtraction is unsigned and would
        // wrap to a huge weight.
        const std::size_t fill = core->resources().room("main") - room;
        auto id = core->resources().add(DocumentOwner{"main", game_origin()}, std::make_shared<Ballast>(fill));
        EXPECT_EQ(core->resources().room("main"), room);
        return id.value();
    }

    // Hides the version without arguments from the base class, so tests of this class always state
    // a size.
    std::uint64_t add_image(std::uint32_t width, std::uint32_t height) {
        RgbaImage image{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4, 0)};
        // Starts at 3 because alpha is the last of the four bytes of a pixel; the result is opaque
        // black.
        for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
        return core->resources().add(DocumentOwner{"main", game_origin()}, std::make_shared<ImageResource>(std::move(image))).value();
    }
};

TEST_F(MenuBudgetTest, AMenuWeighsItsTextsIdsKeysAndIcons) {
    struct Case {
        const char* what;
        Json item;
        std::size_t weight;
    };
    // The weight of a full square icon. A picture with other proportions is fitted to fewer pixels
    // and weighs less.
    const std::size_t icon_bytes = kMenuIconSide * kMenuIconSide * 4;
    // Added before any measurement, so its own 160000 bytes do not appear in the differences
    // below.
    const std::uint64_t image = add_image(200, 200);
    // The accelerator counts three times over: "ctrl+s" as typed is 6 bytes, the key "S" 1 and the
    // label "Ctrl+S" 6. With one byte each for id and text that makes 15 above the overhead. The
    // square image fills the icon completely.
    const std::vector<Case> cases = {
        {"text and id", {{"kind", "normal"}, {"id", "ab"}, {"text", "Save"}}, kMenuItemOverhead + 2 + 4},
        {"accelerator text, key and label",
         {{"kind", "normal"}, {"id", "k"}, {"text", "T"}, {"accelerator", "ctrl+s"}},
         kMenuItemOverhead + 1 + 1 + 6 + 1 + 6},
        {"icon at the menu size", {{"kind", "icon"}, {"id", "i"}, {"text", "I"}, {"icon", image}},
         kMenuItemOverhead + 2 + icon_bytes},
        {"separator", {{"kind", "separator"}, {"id", "s"}}, kMenuItemOverhead + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = core->resources().room("main");
        const std::uint64_t rid = new_menu(Json::array({c.item}));
        // Creating the menu costs exactly the weight of its one item, so an empty menu weighs
        // nothing.
        EXPECT_EQ(before - core->resources().room("main"), c.weight);
        ok("remove_at", {{"rid", rid}, {"position", 0}});
        EXPECT_EQ(core->resources().room("main"), before) << "removing an item gives its weight back";
        EXPECT_EQ(http_json("plugin:resources|close", {{"rid", rid}}, game_origin()).status, 200);
    }
}

TEST_F(MenuBudgetTest, MenusGrowOnlyWithinTheBudget) {
    const Json long_item = {{"kind", "normal"}, {"id", "b"}, {"text", std::string(100, 'x')}};
    // The id "b" is one byte and the text is 100, on top of the fixed cost per item.
    const std::size_t needed = kMenuItemOverhead + 1 + 100;
    struct Case {
        const char* what;
        std::size_t room;
        bool fits;
    };
    // The two cases lie on either side of the limit, so a check that is off by one fails one of
    // them.
    for (const Case& c : {Case{"at the budget", needed, true}, Case{"one byte over", needed - 1, false}}) {
        SCOPED_TRACE(c.what);
        // Created before the ballast, so its own item is already paid for and the room is meant
        // for the new item alone.
        const std::uint64_t menu = new_menu(Json::array({{{"kind", "normal"}, {"id", "a"}, {"text", "A"}}}));
        const std::uint64_t ballast = leave_room(c.room);
        auto added = call("append", {{"rid", menu}, {"items", {long_item}}});
        if (c.fits) {
            EXPECT_EQ(added.status, 200) << added.text;
            EXPECT_EQ(core->resources().room("main"), 0u);
        } else {
            EXPECT_EQ(added.text, "menu " + std::to_string(menu) +
                                      " would grow past its page's budget: a page may hold at most 512 MiB of resources");
            EXPECT_EQ(ok("items", {{"rid", menu}}).size(), 1u) << "nothing added";
            EXPECT_EQ(core->resources().room("main"), c.room);
        }
        // Both go, so the second case starts from the same free budget as the first.
        ASSERT_TRUE(core->resources().close(ballast, DocumentOwner{"main", game_origin()}));
        ASSERT_TRUE(core->resources().close(menu, DocumentOwner{"main", game_origin()}));
    }

    // Edits count too: a longer text past the budget leaves the old one.
    const std::uint64_t menu = new_menu(Json::array({{{"kind", "normal"}, {"id", "a"}, {"text", "A"}}}));
    // Only growth counts when a text is replaced. With 10 bytes free, the one-byte text may become
    // at most 11 bytes long.
    leave_room(10);
    // From 1 byte to 12 is a growth of 11, one more than there is room for.
    EXPECT_EQ(call("set_text", {{"rid", menu}, {"id", "a"}, {"text", std::string(12, 'y')}}).status, 400);
    EXPECT_EQ(ok("text", {{"rid", menu}, {"id", "a"}}), "A");
    ok("set_text", {{"rid", menu}, {"id", "a"}, {"text", std::string(11, 'z')}});
    EXPECT_EQ(core->resources().room("main"), 0u) << "ten more bytes fit exactly";
    // A new menu whose items do not fit leaves no menu behind.
    const std::size_t held = core->resources().size();
    // The last edit used up the room, so the item cannot fit. The count afterwards shows that the
    // empty menu made for it is not left behind.
    EXPECT_EQ(call("new", {{"items", {long_item}}}).status, 400);
    EXPECT_EQ(core->resources().size(), held);
}

TEST_F(MenuBudgetTest, IconsAreFittedOnceSharedAndOutliveTheirImage) {
    // Twice as wide as high, so the fitted icon must be half as high as it is wide.
    const std::uint64_t wide = add_image(640, 320);
    const std::uint64_t small = add_image(8, 8);
    Json items = Json::array();
    // Three items name the same image, which is what sharing one fitted copy is tested on.
    for (int i = 0; i < 3; ++i) {
        items.push_back({{"kind", "icon"}, {"id", "w" + std::to_string(i)}, {"text", "W"}, {"icon", wide}});
    }
    items.push_back({{"kind", "icon"}, {"id", "s"}, {"text", "S"}, {"icon", small}});
    const std::uint64_t rid = new_menu(items);
    ok("set_as_window_menu", {{"rid", rid}});
    const auto& bar = menus().bar->items;
    ASSERT_TRUE(bar[0].icon);
    EXPECT_EQ(bar[0].icon->width, kMenuIconSide);
    EXPECT_EQ(bar[0].icon->height, kMenuIconSide / 2) << "proportions kept";
    // Compares addresses, not pixels: items of the same source must point at one object, so its
    // memory is not spent once per item.
    EXPECT_EQ(bar[0].icon.get(), bar[2].icon.get()) << "one small image for every item";
    EXPECT_EQ(bar[3].icon->width, 8u) << "a small image stays as it is";

    // Closing the image frees its pixels; the items keep their small copy.
    const std::size_t before = core->resources().room("main");
    EXPECT_EQ(http_json("plugin:resources|close", {{"rid", wide}}, game_origin()).status, 200);
    // Exactly the full 640 * 320 * 4 = 819200 bytes come back. The fitted copy belongs to the menu
    // and stays on its account.
    EXPECT_EQ(core->resources().room("main") - before, std::size_t{640} * 320 * 4);
    // Makes the host touch an item after its source is closed; the icon then has to come from the
    // copy, as the image can no longer be looked up.
    ok("set_text", {{"rid", rid}, {"id", "w1"}, {"text", "Still"}});
    backend.run_posted();
    ASSERT_TRUE(menus().bar->items[1].icon);
    EXPECT_EQ(menus().bar->items[1].icon->width, kMenuIconSide);
}

TEST(MenuIconFit, AveragesByAlpha) {
    // 2 x 1: opaque red beside a transparent green pixel becomes one red
    // pixel at half alpha, without any green.
    const RgbaImage pair{2, 1, {255, 0, 0, 255, 0, 255, 0, 0}};
    const RgbaImage one = fit_image(pair, 1);
    EXPECT_EQ(one.width, 1u);
    EXPECT_EQ(one.height, 1u);
    // Alpha is the plain mean, (255 + 0) / 2 = 127.5, rounded to 128. Colours are weighted by
    // alpha: red is 255 * 255 / 255 = 255, and the green pixel has weight 0 and adds nothing.
    EXPECT_EQ(one.pixels, (std::vector<std::uint8_t>{255, 0, 0, 128}));
    // Fitting 100 rows into 32 scales the width to 0.32 of a pixel, which must be raised to 1 or
    // the image would be empty.
    const RgbaImage tall{1, 100, std::vector<std::uint8_t>(400, 9)};
    const RgbaImage fitted = fit_image(tall, 32);
    EXPECT_EQ(fitted.width, 1u) << "never narrower than a pixel";
    EXPECT_EQ(fitted.height, 32u);
}

// Tells two kinds of change apart by the surface's counters: those made on the shown item itself
// and those that need a new bar.
TEST_F(MenuTest, ShownItemsChangeInPlace) {
    const std::uint64_t image = add_image();
    const std::uint64_t sub = new_menu(Json::array({
        {{"kind", "check"}, {"id", "music"}, {"text", "Music"}},
        {{"kind", "icon"}, {"id", "gem"}, {"text", "Gem"}},
    }));
    const std::uint64_t rid = new_menu(Json::array({
        {{"kind", "submenu"}, {"id", "game"}, {"text", "Game"}, {"rid", sub}},
        {{"kind", "normal"}, {"id", "save"}, {"text", "Save"}, {"accelerator", "Ctrl+S"}},
    }));
    ok("set_as_window_menu", {{"rid", rid}});
    const int rebuilds = menus().bar_changes;
    // Each call flips the value, so none of them can be skipped as no change. The last has i = 49,
    // an odd number, and leaves the item unchecked.
    for (int i = 0; i < 50; ++i) {
        ok("set_checked", {{"rid", sub}, {"id", "music"}, {"value", i % 2 == 0}});
    }
    ok("set_text", {{"rid", sub}, {"id", "music"}, {"text", "Sound"}});
    ok("set_icon", {{"rid", sub}, {"id", "gem"}, {"icon", image}});
    backend.run_posted();
    EXPECT_EQ(menus().bar_changes, rebuilds) << "no rebuild for item changes";
    // Fifty check changes, one text and one icon. Unlike rebuilds, they are not merged into one
    // for each turn.
    EXPECT_EQ(menus().item_updates, 52);
    const auto& shown = menus().bar->items[0].children;
    EXPECT_EQ(shown[0].text, "Sound");
    EXPECT_FALSE(shown[0].checked);
    EXPECT_TRUE(shown[1].icon);

    struct Case {
        const char* what;
        Json call;
        std::string command;
    };
    // A key claimed or let go, items coming or going, and a surface that
    // cannot change in place: the bar is rebuilt, once per turn of the loop.
    const std::vector<Case> rebuilt = {
        {"enabled of an item with a key", {{"rid", rid}, {"id", "save"}, {"value", false}}, "set_enabled"},
        {"an accelerator", {{"rid", rid}, {"id", "save"}, {"accelerator", "Ctrl+D"}}, "set_accelerator"},
        {"an item added", {{"rid", sub}, {"items", {{{"kind", "normal"}, {"text", "New"}}}}}, "append"},
        {"a submenu's text", {{"rid", rid}, {"id", "game"}, {"text", "Play"}}, "set_text"},
    };
    for (const auto& c : rebuilt) {
        SCOPED_TRACE(c.what);
        const int before = menus().bar_changes;
        // Made twice before the posted work runs, so the count below shows that one turn gives one
        // rebuild however many calls ask for it.
        ok(c.command, c.call);
        ok(c.command, c.call);
        backend.run_posted();
        EXPECT_EQ(menus().bar_changes, before + 1);
    }
    // From here on the surface refuses to change items in place, so the host has to fall back on a
    // rebuild.
    menus().updates_in_place = false;
    const int before = menus().bar_changes;
    // The item was left unchecked by the loop above, so this is a real change, of the kind that
    // needed no rebuild before.
    ok("set_checked", {{"rid", sub}, {"id", "music"}, {"value", true}});
    backend.run_posted();
    EXPECT_EQ(menus().bar_changes, before + 1) << "the surface could not: rebuilt";
    EXPECT_TRUE(menus().bar->items[0].children[0].checked);
}

// One menu in two roles: it sits under a holder and is also the bar of the window. The holder is
// not shown anywhere, so a host that followed changes only upwards to a parent would miss this
// bar.
TEST_F(MenuTest, ABarThatIsAlsoASubmenuFollowsItsChanges) {
    const std::uint64_t bar = new_menu(Json::array({{{"kind", "normal"}, {"id", "a"}, {"text", "A"}}}));
    new_menu(Json::array({{{"kind", "submenu"}, {"text", "Holder"}, {"rid", bar}}}));
    ok("set_as_window_menu", {{"rid", bar}});
    ok("append", {{"rid", bar}, {"items", {{{"kind", "normal"}, {"text", "B"}}}}});
    backend.run_posted();
    // ASSERT, as the next line reads the second item and must not run without it.
    ASSERT_EQ(menus().bar->items.size(), 2u);
    EXPECT_EQ(menus().bar->items[1].text, "B");
}

TEST_F(MenuTest, NothingAnswersSuccessForNothing) {
    const std::uint64_t child = new_menu(Json::array({{{"kind", "normal"}, {"text", "C"}}}));
    const std::uint64_t parent =
        new_menu(Json::array({{{"kind", "submenu"}, {"id", "sub"}, {"text", "S"}, {"rid", child}}}));
    // A close that succeeded here would leave the parent with an entry for a menu that no longer
    // exists, so it is refused and the message names the holder.
    auto refused = http_json("plugin:resources|close", {{"rid", child}}, game_origin());
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(body_text(refused), "resource " + std::to_string(child) + " is in use by menu " +
                                      std::to_string(parent) + ": remove it there first");
    EXPECT_EQ(ok("items", {{"rid", child}}).size(), 1u) << "still there";
    // Taking the submenu out of its parent does not close it: the id is still valid, and only now
    // can the page close it.
    ok("remove", {{"rid", parent}, {"id", "sub"}});
    EXPECT_EQ(http_json("plugin:resources|close", {{"rid", child}}, game_origin()).status, 200);

    // Super keys are the desktop's on every platform, wherever given.
    const std::string desktop = "accelerator `Super+K` belongs to the desktop: pages cannot claim Alt+F4, "
                                "Alt+Space, Alt+Tab, Alt+Esc or any Super combination";
    const std::uint64_t rid = new_menu(Json::array({{{"kind", "normal"}, {"id", "k"}, {"text", "K"}}}));
    // The rule has to hold on both roads by which a key enters a menu: in the description of a new
    // item, where the place in the list comes first in the message, and in set_accelerator.
    auto described = call("new", {{"items", {{{"kind", "normal"}, {"text", "K"}, {"accelerator", "Super+K"}}}}});
    EXPECT_EQ(described.text, "item 0: " + desktop);
    EXPECT_EQ(call("set_accelerator", {{"rid", rid}, {"id", "k"}, {"accelerator", "Super+K"}}).text, desktop);
}

TEST_F(MenuTest, PopupRules) {
    const std::uint64_t first = new_menu(Json::array({{{"kind", "normal"}, {"id", "one"}, {"text", "One"}}}));
    const std::uint64_t second = new_menu(Json::array({{{"kind", "normal"}, {"id", "two"}, {"text", "Two"}}}));
    listen_for_menu_events();
    // Stays valid for the whole test because no step here closes the window.
    HeadlessWindow* window = backend.window("main");
    struct Case {
        const char* what;
        // Changes one thing in an otherwise normal window state, so each refusal has a single
        // cause.
        std::function<void(WindowState&)> state;
        std::string text;
    };
    const std::vector<Case> refused = {
        {"hidden", [](WindowState& s) { s.visible = false; },
         "window `main` is not shown: no context menu opens"},
        {"minimized", [](WindowState& s) { s.minimized = true; },
         "window `main` is not shown: no context menu opens"},
        {"in the background", [](WindowState& s) { s.focused = false; },
         "window `main` is not the active window: no context menu opens"},
    };
    const WindowState normal = window->native_state;
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        // Puts the normal state back first, or the fault of the case before would still be present
        // and could hide this one's.
        window->native_state = normal;
        c.state(window->native_state);
        EXPECT_EQ(call("popup", {{"rid", first}}).text, c.text);
        EXPECT_TRUE(menus().popups.empty());
    }
    window->native_state = normal;

    ok("popup", {{"rid", first}});
    // Read before the second popup is tried, so that the pick below uses the number the player's
    // open menu really has.
    const std::uint32_t shown = menus().popups[0].menu.items[0].command;
    // While it is open, another page call cannot replace it or its picks.
    EXPECT_EQ(call("popup", {{"rid", second}}).text, "a context menu is already open in window `main`");
    EXPECT_EQ(menus().popups.size(), 1u);
    // The refused call must not have renumbered or dropped anything: the pick still reaches the
    // first menu.
    app->host_sink().menu_command("main", shown);
    EXPECT_EQ(menu_events(), (std::vector<Json>{{{"menu", first}, {"id", "one"}}}));

    // The host refuses a popup for as long as the surface reports one open; clearing the flag
    // stands in for the menu closing on screen.
    menus().popup_open = false;  // the player closed it
    ok("popup", {{"rid", second}});
    // The recorder keeps earlier popups, so the second one shown is at index 1. Its pick must name
    // the second menu, not the first.
    app->host_sink().menu_command("main", menus().popups[1].menu.items[0].command);
    EXPECT_EQ(menu_events().back(), (Json{{"menu", second}, {"id", "two"}}));
}

}  // namespace
}  // namespace veloria::host::testing
