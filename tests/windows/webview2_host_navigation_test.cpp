// What the page asks of the host by itself (new windows, downloads,
// navigations, closing) and the documents it shows.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/windows/win32/wide_text.hpp"
#include "stand_in_control.h"
#include "webview2_host_fixture.hpp"

namespace {

using namespace veloria::testing::webview2_host;

// Plays the page's own requests to the host and checks the reactions through return codes, window
// handles, the journal and the sink. Both tests start from a view whose first navigation has
// finished. New windows and downloads are marked handled, navigations go ahead, and a close
// request ends the web view but leaves the game window.
TEST_F(WebView2Host, PageRequestsGetTheFixedAnswers) {
    create();
    standin_clear_journal();

    EXPECT_EQ(standin_new_window_requested(L"https://elsewhere.example/"), STANDIN_HANDLED);
    EXPECT_EQ(standin_download_starting(L"https://veloria.example/save.bin", L"C:\\Downloads\\save.bin"),
              STANDIN_HANDLED);
    EXPECT_STREQ(standin_download_path(), "C:\\Downloads\\save.bin");
    for (const wchar_t* url : {L"https://veloria.example/hra/other.html", L"https://elsewhere.example/",
                               L"http://plain.example/", L"about:blank"})
        EXPECT_EQ(standin_navigation_starting(url), 0) << win32::narrow(url);
    // The host lets navigations pass and issues none of its own in their place.
    EXPECT_EQ(calls_named("WebView.Navigate").size(), 0u);

    const HWND child = view_->host_window();
    ASSERT_TRUE(::IsWindow(child));
    EXPECT_EQ(standin_close_requested(), 1);
    EXPECT_FALSE(::IsWindow(child));
    EXPECT_TRUE(::IsWindow(window_));
    EXPECT_EQ(view_->host_window(), nullptr);
    EXPECT_NE(position_of(journal(), "Controller.Close"), std::string::npos);
    // The game window still exists, so the core must not hear that it was destroyed.
    EXPECT_TRUE(sink_.destroyed.empty());
}

TEST_F(WebView2Host, EveryTopLevelDocumentIsReportedWithItsUrl) {
    create();
    ASSERT_EQ(sink_.committed, (std::vector<std::string>{std::string("main ") + kGamePage}))
        << "the first navigation's document";
    // The same URL again still adds an entry: commits are reported per document, not per change of
    // address.
    EXPECT_EQ(standin_navigation_starting(L"https://veloria.example/hra/hra.html"), 0);  // a reload
    EXPECT_EQ(standin_navigation_starting(L"https://play.veloria.example/lobby"), 0);
    EXPECT_EQ(sink_.committed, (std::vector<std::string>{std::string("main ") + kGamePage,
                                                         std::string("main ") + kGamePage,
                                                         "main https://play.veloria.example/lobby"}));
}

}  // namespace
