// Native menus of the Win32 backend on a real (Wine) desktop: the bar as
// Windows reads it back, picks as WM_COMMAND, accelerators through the event
// loop, and how the bar, the frame and fullscreen share the window.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framed_window.hpp"
#include "quiet_sink.hpp"
#include "host/windows/win32/win32_backend.hpp"
#include "host/windows/win32/win32_window.hpp"

namespace veloria::host::win32 {
namespace {

// Describes one sample menu in the backend's own terms and checks what Windows makes of it. Tests
// set it through the window's menu surface, pump messages, then read the native menu handle and
// the window's sizes back through Win32. Picks travel the other way, from a window message or a
// translated key to the sink, which records them in order. One backend serves the suite; each test
// opens its own window and has its own sink.
class MenuSink : public QuietHostSink {
public:
    void menu_command(std::string_view label, std::uint32_t command) override {
        picks.push_back({std::string(label), command});
        if (on_pick) on_pick();
    }

    struct Pick {
        std::string label;
        std::uint32_t command;
        // Lets a test compare the whole list at once, which checks order and number of picks as
        // well as their values.
        bool operator==(const Pick&) const = default;
    };
    std::vector<Pick> picks;
    std::function<void()> on_pick;
};

using testing::pump;

WindowPlan framed_plan() { return testing::framed_plan({1280, 720}); }

NativeMenuItem item(std::uint32_t command, std::string text) {
    NativeMenuItem out;
    out.command = command;
    out.text = std::move(text);
    return out;
}

// The key name and the label are separate: the first with ctrl says which key is meant, the second
// is only the text shown beside the item.
MenuAccelerator key(std::string name, bool ctrl, std::string label) {
    MenuAccelerator out;
    out.key = std::move(name);
    out.ctrl = ctrl;
    out.label = std::move(label);
    return out;
}

// Save (Ctrl+S), Reload (F5), a disabled F7 item, a checked item, a
// separator, a submenu with an icon item, and Copy showing Ctrl+C without
// claiming it.
NativeMenu game_menu() {
    NativeMenu menu;
    NativeMenuItem game = item(0, "&Game");
    // The heading opens a submenu and is not picked in these tests, so it gets command 0.
    game.kind = NativeMenuItem::Kind::Submenu;
    NativeMenuItem save = item(1, "Save");
    save.accelerator = key("S", true, "Ctrl+S");
    NativeMenuItem reload = item(2, "Reload");
    reload.accelerator = key("F5", false, "F5");
    NativeMenuItem off = item(3, "Off");
    off.enabled = false;
    off.accelerator = key("F7", false, "F7");
    NativeMenuItem music = item(4, "Music");
    music.kind = NativeMenuItem::Kind::Check;
    music.checked = true;
    NativeMenuItem separator;
    separator.kind = NativeMenuItem::Kind::Separator;
    NativeMenuItem gem = item(5, "Gem");
    // 2 x 2 pixels at four bytes each need exactly these 16 bytes.
    gem.icon = std::make_shared<const RgbaImage>(RgbaImage{2, 2, std::vector<std::uint8_t>(16, 200)});
    NativeMenuItem copy = item(6, "Copy");
    copy.accelerator = key("C", true, "Ctrl+C");
    copy.claims_accelerator = false;
    // The order fixes the positions that the tests read, and these differ from the commands: Music
    // is command 4 at position 3. The separator takes position 4 without a command of its own, so
    // for Gem both are 5.
    game.children = {save, reload, off, music, separator, gem, copy};
    menu.items = {game, item(7, "Help")};
    return menu;
}

// A snapshot of one item. The text is a copy, but the submenu and bitmap handles still belong to
// the menu and last no longer than it does.
struct ItemInfo {
    std::wstring text;
    UINT type = 0;
    UINT state = 0;
    UINT id = 0;
    HMENU submenu = nullptr;
    HBITMAP bitmap = nullptr;
};

// TRUE looks the item up by position, which also reaches the separator and the heading. Text is
// cut at 127 characters, since the buffer of 128 includes the terminator. A failed lookup is
// recorded and gives empty text and null handles.
ItemInfo read_item(HMENU menu, UINT position) {
    wchar_t text[128] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING | MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_BITMAP;
    info.dwTypeData = text;
    info.cch = 128;
    EXPECT_TRUE(GetMenuItemInfoW(menu, position, TRUE, &info)) << "item " << position;
    return ItemInfo{text, info.fType, info.fState, info.wID, info.hSubMenu, info.hbmpItem};
}

// A menu bar lies outside the client area, so a drop in this height while the outer box stays the
// same is the room the bar takes.
int client_height(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    return client.bottom - client.top;
}

class MenuWindowTest : public ::testing::Test {
protected:
    // Runs once for the suite. An event loop that can't be created fails here, before a window is
    // opened.
    static void SetUpTestSuite() {
        backend_ = std::make_unique<Win32Backend>();
        ASSERT_TRUE(backend_->create_event_loop().ok());
    }
    static void TearDownTestSuite() { backend_.reset(); }

    // error() is read only when creation failed. Pumping before returning lets the messages posted
    // by creation settle, so that a test starts from a quiet window.
    std::unique_ptr<Win32Window> open(const WindowPlan& plan) {
        auto made = backend_->create_window(plan, sink_);
        EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.error().message);
        if (!made.ok()) return nullptr;
        pump();
        return std::unique_ptr<Win32Window>(static_cast<Win32Window*>(made.value().release()));
    }

    static inline std::unique_ptr<Win32Backend> backend_;
    MenuSink sink_;
};

TEST_F(MenuWindowTest, TheBarReadsBackAsBuilt) {
    auto window = open(framed_plan());
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->menus()->set_menu_bar(game_menu()).ok());
    pump();
    HMENU bar = GetMenu(window->handle());
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(GetMenuItemCount(bar), 2);
    const ItemInfo game = read_item(bar, 0);
    EXPECT_EQ(game.text, L"&Game");
    ASSERT_NE(game.submenu, nullptr);
    EXPECT_EQ(read_item(bar, 1).text, L"Help");
    EXPECT_EQ(read_item(bar, 1).id, 7u);

    // The separator counts as an item, hence seven.
    ASSERT_EQ(GetMenuItemCount(game.submenu), 7);
    const ItemInfo save = read_item(game.submenu, 0);
    // Label and key are joined by a tab, which Windows uses to set the key in a column of its own.
    EXPECT_EQ(save.text, L"Save\tCtrl+S");
    EXPECT_EQ(save.id, 1u);
    EXPECT_EQ(save.state & (MFS_DISABLED | MFS_CHECKED), 0u);
    EXPECT_NE(read_item(game.submenu, 2).state & MFS_DISABLED, 0u);
    EXPECT_NE(read_item(game.submenu, 3).state & MFS_CHECKED, 0u);
    EXPECT_NE(read_item(game.submenu, 4).type & MFT_SEPARATOR, 0u);
    EXPECT_NE(read_item(game.submenu, 5).bitmap, nullptr) << "the icon as a bitmap";
    EXPECT_EQ(read_item(game.submenu, 6).text, L"Copy\tCtrl+C");

    // Replacing and removing the bar detach it from the window first.
    NativeMenu small;
    small.items = {item(9, "Only")};
    ASSERT_TRUE(window->menus()->set_menu_bar(small).ok());
    // The old handle is only asked about here, not used: the submenu read above went with it.
    EXPECT_FALSE(IsMenu(bar)) << "the old bar is destroyed";
    ASSERT_NE(GetMenu(window->handle()), nullptr);
    EXPECT_EQ(read_item(GetMenu(window->handle()), 0).text, L"Only");
    // No menu at all removes the bar.
    ASSERT_TRUE(window->menus()->set_menu_bar(std::nullopt).ok());
    EXPECT_EQ(GetMenu(window->handle()), nullptr);
}

TEST_F(MenuWindowTest, PicksAndAcceleratorsReachTheSink) {
    auto window = open(framed_plan());
    ASSERT_TRUE(window);
    const HWND hwnd = window->handle();
    ASSERT_TRUE(window->menus()->set_menu_bar(game_menu()).ok());
    pump();

    // Sent, not posted, so the pick is in the sink when the call returns. The low word is the
    // command, 4 for Music, and a high word of 0 marks it as coming from a menu.
    SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(4, 0), 0);
    EXPECT_EQ(sink_.picks, (std::vector<MenuSink::Pick>{{"main", 4}}));
    sink_.picks.clear();

    // Keys through the event loop: claimed ones become picks, others (a
    // disabled item's, an edit key the web view handles) pass on.
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);
    // One key per loop pass: the thread's key state must be the key's own
    // when the loop translates it.
    struct Press {
        WPARAM vk;
        bool ctrl;
    };
    // Five presses give two picks. F7 belongs to a disabled item, Ctrl+C is not claimed and S
    // without Ctrl matches nothing, which leaves F5 as command 2 and Ctrl+S as command 1.
    static const std::vector<Press> presses = {
        {VK_F7, false}, {'C', true}, {VK_F5, false}, {'S', true}, {'S', false}};
    static std::size_t next = 0;
    // A static is initialised only once, so this reset is what lets the test run again in the same
    // process.
    next = 0;
    static std::function<void()> press;
    // Posts one key, then queues itself again, so it runs six times for five presses. It is static
    // so that the queued lambdas can call it without capturing anything.
    press = [hwnd] {
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        if (next == presses.size()) {
            // Ctrl is released again before the loop ends, or later tests on this thread would see
            // it held down.
            keys[VK_CONTROL] = 0;
            SetKeyboardState(keys);
            backend_->quit(0);
            return;
        }
        const Press& p = presses[next++];
        // The high bit, 0x80, marks a key as down. The rest of the array keeps what
        // GetKeyboardState read.
        keys[VK_CONTROL] = p.ctrl ? 0x80 : 0;
        SetKeyboardState(keys);
        PostMessageW(hwnd, WM_KEYDOWN, p.vk, 1);
        PostMessageW(hwnd, WM_KEYUP, p.vk, 0xC0000001);
        backend_->post([] { press(); });
    };
    backend_->post([] { press(); });
    // Blocks until the last press calls quit(0), and returns that code.
    EXPECT_EQ(backend_->run(nullptr), 0);
    EXPECT_EQ(sink_.picks, (std::vector<MenuSink::Pick>{{"main", 2}, {"main", 1}}));
}

TEST_F(MenuWindowTest, TheBarTakesClientSpaceOnlyWhileFramed) {
    auto window = open(framed_plan());
    ASSERT_TRUE(window);
    const HWND hwnd = window->handle();
    // The outer box and client height are taken before there is a bar, as the baseline for every
    // comparison below.
    RECT outer_before{};
    GetWindowRect(hwnd, &outer_before);
    const int plain = client_height(hwnd);

    ASSERT_TRUE(window->menus()->set_menu_bar(game_menu()).ok());
    pump();
    HMENU bar = GetMenu(hwnd);
    ASSERT_NE(bar, nullptr);
    EXPECT_LT(client_height(hwnd), plain) << "the bar takes its height from the client area";

    // Fullscreen covers the monitor with no bar; leaving it brings it back.
    ASSERT_TRUE(window->set_fullscreen(true).ok());
    // Fullscreen and decorations are separate settings; both are switched, then both are restored,
    // before the bar is looked for again.
    ASSERT_TRUE(window->set_decorations(false).ok());
    pump();
    EXPECT_EQ(GetMenu(hwnd), nullptr);
    MONITORINFO monitor{};
    // GetMonitorInfoW needs the structure's size filled in, or it fails.
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor);
    RECT client{};
    GetClientRect(hwnd, &client);
    // A client rectangle starts at 0,0, so right and bottom are its width and height. They are
    // compared with rcMonitor, not the work area, so the window must cover the taskbar's space
    // too.
    EXPECT_EQ(client.right, monitor.rcMonitor.right - monitor.rcMonitor.left);
    EXPECT_EQ(client.bottom, monitor.rcMonitor.bottom - monitor.rcMonitor.top);

    ASSERT_TRUE(window->set_fullscreen(false).ok());
    ASSERT_TRUE(window->set_decorations(true).ok());
    pump();
    // The same handle as before: the bar was detached and kept, not rebuilt. While detached it
    // does not belong to the window, so the backend has to hold on to it.
    EXPECT_EQ(GetMenu(hwnd), bar);
    EXPECT_LT(client_height(hwnd), plain);

    // Frameless but windowed: no bar either.
    ASSERT_TRUE(window->set_decorations(false).ok());
    pump();
    EXPECT_EQ(GetMenu(hwnd), nullptr);
    ASSERT_TRUE(window->set_decorations(true).ok());
    pump();
    EXPECT_EQ(GetMenu(hwnd), bar);

    // Without the bar the client area is whole again; the outer box stays.
    ASSERT_TRUE(window->menus()->set_menu_bar(std::nullopt).ok());
    pump();
    EXPECT_EQ(client_height(hwnd), plain);
    RECT outer_after{};
    GetWindowRect(hwnd, &outer_after);
    // Compared by height, so the window may have moved but must not have grown or shrunk by the
    // bar.
    EXPECT_EQ(outer_after.bottom - outer_after.top, outer_before.bottom - outer_before.top);
}

TEST_F(MenuWindowTest, AWindowGoesWithItsBarAttached) {
    auto window = open(framed_plan());
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->menus()->set_menu_bar(game_menu()).ok());
    HMENU bar = GetMenu(window->handle());
    ASSERT_NE(bar, nullptr);
    // Ends the native window while the C++ object lives on. Its menu surface can still be called
    // and must then return an error.
    window->destroy();
    pump();
    EXPECT_FALSE(window->menus()->set_menu_bar(game_menu()).ok()) << "nothing to show it in";
    window.reset();
    // Windows destroys a menu still attached to a window along with that window, so destroying the
    // handle again would be a second time.
    EXPECT_FALSE(IsMenu(bar)) << "destroyed once, by its owner";
}

}  // namespace
}  // namespace veloria::host::win32
