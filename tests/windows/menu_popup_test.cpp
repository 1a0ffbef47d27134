// Context menus and in-place bar changes of the Win32 backend on a real
// (Wine) desktop: one popup at a time, the pick of the menu actually shown,
// and a window closed inside the menu's modal loop.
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

// Exercises the window's menu surface from inside the popup's own modal loop. A test asks for a
// popup, arms a thread timer and pumps messages; the loop dispatches the timer, whose callback
// runs the test's action while the menu is up. Picks come back through the sink and are checked
// after the pump. The pending action and the tick count are globals because a timer callback gets
// no pointer to the test. One backend serves the suite, while each test has its own window and
// sink.
class PickSink : public QuietHostSink {
public:
    void menu_command(std::string_view, std::uint32_t command) override { picks.push_back(command); }
    std::vector<std::uint32_t> picks;
};

using testing::pump;

WindowPlan framed_plan() { return testing::framed_plan({800, 600}); }

// Numbers the items upwards from first: 0x4000 with "First" and "Second" gives 0x4000 and 0x4001.
NativeMenu menu_of(std::uint32_t first, std::vector<std::string> texts) {
    NativeMenu menu;
    for (auto& text : texts) {
        NativeMenuItem item;
        item.command = first++;
        item.text = std::move(text);
        menu.items.push_back(std::move(item));
    }
    return menu;
}

// Runs inside the popup's modal loop, which dispatches thread timers.
std::function<void()> g_in_loop;
// Counts callbacks since the last in_modal_loop, so a test expecting 1 knows its action had its
// turn exactly once.
int g_loop_ticks = 0;

// Windows timers repeat, so this one is killed before anything else. The action is moved out and
// the global cleared before it runs, so a further tick would find nothing to run and the action
// could arm a new one.
void CALLBACK in_loop(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    ++g_loop_ticks;
    auto run = std::move(g_in_loop);
    g_in_loop = nullptr;
    if (run) run();
}

class MenuPopupTest : public ::testing::Test {
protected:
    // The backend outlives every test's window, since the windows are locals of the test bodies
    // and the backend goes only at suite teardown.
    static void SetUpTestSuite() {
        backend_ = std::make_unique<Win32Backend>();
        ASSERT_TRUE(backend_->create_event_loop().ok());
    }
    static void TearDownTestSuite() { backend_.reset(); }

    // Returns null after recording a failure, so callers assert on the result. The cast is
    // unchecked and relies on this backend making Win32Window objects; release() passes ownership
    // to the new pointer.
    std::unique_ptr<Win32Window> open() {
        auto made = backend_->create_window(framed_plan(), sink_);
        EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.error().message);
        if (!made.ok()) return nullptr;
        pump();
        return std::unique_ptr<Win32Window>(static_cast<Win32Window*>(made.value().release()));
    }

    // Sets `action` to run once the popup's modal loop has started.
    static void in_modal_loop(std::function<void()> action) {
        g_in_loop = std::move(action);
        g_loop_ticks = 0;
        // With no window, SetTimer ignores the id of 0 and picks one itself, which the callback
        // receives and kills. The tick comes through whichever message loop is running on this
        // thread.
        SetTimer(nullptr, 0, 100, in_loop);
    }

    static inline std::unique_ptr<Win32Backend> backend_;
    PickSink sink_;
};

TEST_F(MenuPopupTest, OnePopupAtATimeAndItsPickIsItsOwn) {
    auto window = open();
    ASSERT_TRUE(window);
    const HWND hwnd = window->handle();
    MenuSurface* menus = window->menus();
    ASSERT_NE(menus, nullptr);
    EXPECT_FALSE(menus->popup_showing());

    ASSERT_TRUE(menus->popup_menu(menu_of(0x4000, {"First", "Second"}), LogicalPoint{20, 20}).ok());
    EXPECT_TRUE(menus->popup_showing()) << "asked for, not shown yet";
    auto second = menus->popup_menu(menu_of(0x4000, {"Other"}), std::nullopt);
    ASSERT_FALSE(second.ok()) << "a second popup must not replace the first";
    EXPECT_EQ(second.error().message, "a context menu is already open");

    // Captured by reference, which works because pump() below runs the action while this frame is
    // still alive.
    bool showing_inside = false;
    in_modal_loop([&] {
        showing_inside = menus->popup_showing();
        // Down to the second item, then pick it: keys reach the menu's loop.
        for (WPARAM key : {WPARAM{VK_DOWN}, WPARAM{VK_DOWN}, WPARAM{VK_RETURN}}) {
            // Posted rather than sent, so the keys wait in the queue until the callback returns
            // and the menu's loop fetches them. The first Down selects "First", the second
            // "Second". In the last argument, 1 is a repeat count; the top two bits of 0xC0000001
            // mark a key that was down and is now released.
            PostMessageW(hwnd, WM_KEYDOWN, key, 1);
            PostMessageW(hwnd, WM_KEYUP, key, 0xC0000001);
        }
    });
    SetForegroundWindow(hwnd);
    pump();
    EXPECT_EQ(g_loop_ticks, 1) << "the modal loop ran";
    EXPECT_TRUE(showing_inside);
    EXPECT_FALSE(menus->popup_showing());
    EXPECT_EQ(sink_.picks, (std::vector<std::uint32_t>{0x4001}))
        << "the pick is reported once the loop ends, with the shown menu's number";

    // Closed without a pick: nothing reported, and the next popup may open.
    sink_.picks.clear();
    ASSERT_TRUE(menus->popup_menu(menu_of(0x4000, {"Again"}), LogicalPoint{20, 20}).ok());
    // EndMenu closes the calling thread's active menu, so it has to be called from within the
    // loop.
    in_modal_loop([] { EndMenu(); });
    pump();
    EXPECT_EQ(g_loop_ticks, 1);
    EXPECT_TRUE(sink_.picks.empty());
    EXPECT_FALSE(menus->popup_showing());
}

TEST_F(MenuPopupTest, AWindowDestroyedInsideTheModalLoopIsLeftAlone) {
    auto window = open();
    ASSERT_TRUE(window);
    const HWND hwnd = window->handle();
    ASSERT_TRUE(window->menus()->popup_menu(menu_of(0x4000, {"Close"}), LogicalPoint{20, 20}).ok());
    // What a close served inside the loop does: the window goes, and its
    // owner drops the object whose popup is still tracking.
    in_modal_loop([&] {
        // The order matters: window first, then its object, then the menu. When the loop unwinds,
        // the code that opened the popup resumes with its object already deleted and must not
        // touch it.
        DestroyWindow(hwnd);
        window.reset();
        EndMenu();
    });
    SetForegroundWindow(hwnd);
    pump();
    EXPECT_EQ(g_loop_ticks, 1);
    EXPECT_FALSE(window);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_TRUE(sink_.picks.empty());
}

TEST_F(MenuPopupTest, BarItemsChangeInPlace) {
    auto window = open();
    ASSERT_TRUE(window);
    const HWND hwnd = window->handle();
    MenuSurface* menus = window->menus();
    NativeMenu bar;
    NativeMenuItem game;
    game.kind = NativeMenuItem::Kind::Submenu;
    game.text = "Game";
    // Numbered from 1, so Music is 1 and Save is 2, the numbers update_bar_item looks for below.
    NativeMenu inner = menu_of(1, {"Music", "Save"});
    inner.items[0].kind = NativeMenuItem::Kind::Check;
    game.children = inner.items;
    bar.items = {game};
    ASSERT_TRUE(menus->set_menu_bar(bar).ok());
    pump();
    HMENU shown = GetMenu(hwnd);
    ASSERT_NE(shown, nullptr);
    HMENU submenu = GetSubMenu(shown, 0);
    ASSERT_NE(submenu, nullptr);

    // A copy of the built item, so that only the fields changed here differ and the command number
    // stays the same.
    NativeMenuItem music = inner.items[0];
    music.text = "Music (on)";
    music.checked = true;
    // Two by two pixels of four bytes make the 16 bytes; all at 255 is opaque white.
    music.icon = std::make_shared<const RgbaImage>(RgbaImage{2, 2, std::vector<std::uint8_t>(16, 255)});
    ASSERT_TRUE(menus->update_bar_item(1, music).ok());
    NativeMenuItem save = inner.items[1];
    save.enabled = false;
    ASSERT_TRUE(menus->update_bar_item(2, save).ok());

    EXPECT_EQ(GetMenu(hwnd), shown) << "the same native menu, changed in place";
    wchar_t text[64] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING | MIIM_STATE | MIIM_BITMAP;
    info.dwTypeData = text;
    info.cch = 64;
    // FALSE makes the second argument a command number instead of a position.
    ASSERT_TRUE(GetMenuItemInfoW(submenu, 1, FALSE, &info));
    EXPECT_EQ(std::wstring(text), L"Music (on)");
    EXPECT_TRUE(info.fState & MFS_CHECKED);
    EXPECT_NE(info.hbmpItem, nullptr);
    // The call before overwrote cch with the length of the text it copied, 10 for "Music (on)", so
    // the buffer size has to be set again.
    info.dwTypeData = text;
    info.cch = 64;
    ASSERT_TRUE(GetMenuItemInfoW(submenu, 2, FALSE, &info));
    EXPECT_TRUE(info.fState & MFS_DISABLED);
    EXPECT_FALSE(menus->update_bar_item(99, save).ok()) << "an item the bar does not show";
}

}  // namespace
}  // namespace veloria::host::win32
