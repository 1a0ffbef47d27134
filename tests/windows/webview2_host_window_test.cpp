// The web view follows the game window around it: size, position, focus,
// minimising, and the window's end.
#include <windows.h>

#include <gtest/gtest.h>

#include "stand_in_control.h"
#include "webview2_host_fixture.hpp"

namespace {

using namespace veloria::testing::webview2_host;

// Each step clears the journal before it acts, so its checks see only the calls that step caused.
TEST_F(WebView2Host, TheWebViewFollowsTheGameWindow) {
    create();
    standin_clear_journal();

    ::SetWindowPos(window_, nullptr, 0, 0, 640, 480, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client{};
    ::GetClientRect(window_, &client);
    const auto bounds = calls_named("Controller.put_Bounds");
    ASSERT_FALSE(bounds.empty());
    // The 640 by 480 set above is the outer size, frame included, so the expected bounds come from
    // the client rectangle. Only the last recorded call counts, as one resize may report bounds
    // more than once.
    EXPECT_EQ(bounds.back().args, json::array({0, 0, client.right, client.bottom}));
    RECT child{};
    ::GetClientRect(view_->host_window(), &child);
    EXPECT_EQ(child.right, client.right);
    EXPECT_EQ(child.bottom, client.bottom);

    // SWP_NOSIZE makes the two zeros after the position ignored, so this is a pure move.
    standin_clear_journal();
    ::SetWindowPos(window_, nullptr, 100, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_NE(position_of(journal(), "Controller.NotifyParentWindowPositionChanged"), std::string::npos);

    standin_clear_journal();
    ::SendMessageW(window_, WM_SETFOCUS, 0, 0);
    const auto focus = calls_named("Controller.MoveFocus");
    ASSERT_EQ(focus.size(), 1u);
    EXPECT_EQ(focus[0].args, json::array({0}));

    // Minimising keeps the last bounds.
    standin_clear_journal();
    ::SendMessageW(window_, WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_TRUE(calls_named("Controller.put_Bounds").empty());

    // The game window's end releases the controller.
    standin_clear_journal();
    ::DestroyWindow(window_);
    // The handle is dead after DestroyWindow, so it is cleared to keep later code from using it.
    window_ = nullptr;
    EXPECT_NE(position_of(journal(), "Controller.Close"), std::string::npos);
}

}  // namespace
