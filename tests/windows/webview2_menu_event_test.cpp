// The whole client on the stand-in runtime: a page builds a menu bar over the
// channel; a WM_COMMAND of the game window, an accelerator pressed through
// the event loop and one the engine offers while the web view has the focus
// reach the page as its menu event.
#include <windows.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/windows/webview2/webview2_provider.hpp"
#include "host/windows/win32/win32_backend.hpp"
#include "host/windows/win32/win32_window.hpp"
#include "main/startup.hpp"
#include "stand_in_control.h"
#include "stand_in_journal.hpp"

using nlohmann::json;

namespace {

constexpr const wchar_t* kGamePage = L"https://veloria.example/hra/hra.html";
constexpr int kHandler = 77;

veloria::host::win32::Win32Backend* g_backend = nullptr;

struct Outcome {
    bool played = false;
    std::vector<std::string> setup_answers;
    HMENU bar_in_fullscreen = reinterpret_cast<HMENU>(1);
    std::vector<std::pair<std::string, int>> engine_keys;  // key offered, handled
    std::vector<json> events;  // payloads delivered to the page's handler
} g_outcome;

using veloria::testing::executed_scripts;
using veloria::testing::journal_lines;
using veloria::testing::key_from_scripts;

// The payloads of menu events the host delivered to the page so far.
std::vector<json> menu_events() {
    std::vector<json> events;
    for (const auto& delivery : veloria::testing::delivered_events()) {
        if (delivery["event"] == "veloria:menu-event" && veloria::testing::delivers_to(delivery, kHandler))
            events.push_back(delivery["payload"]);
    }
    return events;
}

void call(const std::string& key, int callback, const std::string& cmd, const json& payload) {
    const json message = {{"cmd", cmd}, {"callback", callback}, {"error", callback + 1},
                          {"key", key}, {"payload", payload}};
    const std::string text = message.dump();
    standin_post_web_message(kGamePage, std::wstring(text.begin(), text.end()).c_str());
}

void pump_until(const std::function<bool()>& done) {
    for (int round = 0; round < 500 && !done(); ++round) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG message{};
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
}

HWND game_window() { return ::FindWindowW(veloria::host::win32::kWindowClassName, nullptr); }

void CALLBACK finish(HWND, UINT, UINT_PTR timer, DWORD) {
    // Bounded: a missing event fails the test instead of hanging it.
    static int ticks = 0;
    if (menu_events().size() < 3 && ++ticks < 250) return;
    ::KillTimer(nullptr, timer);
    g_outcome.events = menu_events();
    g_backend->quit(0);
}

void CALLBACK play_page(HWND, UINT, UINT_PTR timer, DWORD) {
    bool navigated = false;
    for (const auto& line : journal_lines()) navigated = navigated || line.first == "WebView.Navigate";
    if (!navigated) return;
    ::KillTimer(nullptr, timer);
    g_outcome.played = true;
    const std::string key = key_from_scripts();
    standin_clear_journal();

    call(key, 10, "plugin:event|listen",
         {{"event", "veloria:menu-event"}, {"target", {{"kind", "Any"}}}, {"handler", kHandler}});
    call(key, 20, "plugin:menu|new",
         {{"items", {{{"kind", "normal"}, {"id", "save"}, {"text", "Save"}, {"accelerator", "F5"}},
                     {{"kind", "check"}, {"id", "music"}, {"text", "Music"}}}}});
    call(key, 30, "plugin:menu|set_as_window_menu", {{"rid", 1}});
    pump_until([] { return executed_scripts().size() >= 3; });
    g_outcome.setup_answers = executed_scripts();

    const HWND window = game_window();
    // The game starts in fullscreen: no bar shows, its keys still act.
    g_outcome.bar_in_fullscreen = ::GetMenu(window);
    ::SendMessageW(window, WM_COMMAND, MAKEWPARAM(2, 0), 0);  // Music: the second item
    // Through the backend's own loop, which translates accelerators.
    ::PostMessageW(window, WM_KEYDOWN, VK_F5, 1);
    // Keys the engine holds while the web view has the focus: only a press
    // the bar claims with exactly its modifiers is taken from the page.
    auto offer = [](const char* name, int kind, unsigned key) {
        g_outcome.engine_keys.emplace_back(name, standin_accelerator_key(kind, key, 1));
    };
    offer("F5 down", 0, VK_F5);
    offer("F5 up", 1, VK_F5);
    offer("F6 down", 0, VK_F6);
    BYTE keys[256]{};
    ::GetKeyboardState(keys);
    keys[VK_CONTROL] = 0x80;
    ::SetKeyboardState(keys);
    offer("Ctrl+F5 down", 0, VK_F5);
    keys[VK_CONTROL] = 0;
    ::SetKeyboardState(keys);
    ::SetTimer(nullptr, 0, 20, finish);
}

TEST(WebView2MenuEvent, PicksAndAcceleratorsReachThePage) {
    standin_clear_journal();
    veloria::host::win32::Win32Backend backend(
        veloria::host::win32::webview2_provider("com.brightmere.veloria.test"));
    g_backend = &backend;
    ::SetTimer(nullptr, 0, 20, play_page);
    const int status = veloria::main::run_client(backend, [] { return std::optional<veloria::definition::RgbaImage>{}; });
    EXPECT_EQ(status, 0);
    ASSERT_TRUE(g_outcome.played);
    const std::string answer = "window.__veloriaShellCore.runCallback(";
    ASSERT_EQ(g_outcome.setup_answers.size(), 3u) << json(g_outcome.setup_answers).dump(1);
    for (int callback : {10, 20, 30}) {
        bool found = false;
        for (const auto& script : g_outcome.setup_answers)
            found = found || script.rfind(answer + std::to_string(callback) + ",", 0) == 0;
        EXPECT_TRUE(found) << callback << " not resolved: " << json(g_outcome.setup_answers).dump(1);
    }
    EXPECT_EQ(g_outcome.bar_in_fullscreen, nullptr);
    EXPECT_EQ(g_outcome.engine_keys, (std::vector<std::pair<std::string, int>>{
                                         {"F5 down", 1}, {"F5 up", 0}, {"F6 down", 0}, {"Ctrl+F5 down", 0}}));
    EXPECT_EQ(g_outcome.events, (std::vector<json>{{{"menu", 1}, {"id", "music"}, {"checked", true}},
                                                  {{"menu", 1}, {"id", "save"}},
                                                  {{"menu", 1}, {"id", "save"}}}));
}

}  // namespace
