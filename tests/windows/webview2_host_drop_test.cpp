// Files dragged in from outside: the runtime's own window takes the drop and
// hands the files to the page, whose drop script (ours, before any page
// script) forwards them; the host reads their paths from the runtime.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stand_in_control.h"
#include "webview2_host_fixture.hpp"

namespace {

using namespace veloria::testing::webview2_host;

constexpr const wchar_t* kPage = L"https://veloria.example/hra/hra.html";

TEST_F(WebView2Host, OutsideFileDropsReachTheHostThroughThePage) {
    create();
    const auto scripts = calls_named("WebView.AddScriptToExecuteOnDocumentCreated");
    ASSERT_FALSE(scripts.empty());
    EXPECT_NE(scripts.back().args[0].get<std::string>().find("postMessageWithAdditionalObjects"), std::string::npos)
        << "the drop script is registered in every document";

    // A drop at a point of the view: the runtime's own window covers the
    // host's, and its target takes files only while outside drops are on.
    POINT at{30, 40};
    ::ClientToScreen(view_->host_window(), &at);
    ASSERT_NE(standin_web_view_window(), nullptr);
    EXPECT_EQ(::WindowFromPoint(at), standin_web_view_window());
    const wchar_t paths[] = L"C:\\saves\\one.sav\0C:\\saves\\two.sav\0";
    EXPECT_EQ(standin_drag_files(STANDIN_DRAG_ENTER, at, paths), DROPEFFECT_COPY);
    EXPECT_EQ(standin_drag_files(STANDIN_DRAG_OVER, at, paths), DROPEFFECT_COPY);
    EXPECT_EQ(standin_drag_files(STANDIN_DRAG_DROP, at, paths), DROPEFFECT_COPY);
    ASSERT_NE(standin_page_drop(1), nullptr) << "the files reach the page's drop event";
    EXPECT_EQ(std::wstring(standin_page_drop(0)), L"C:\\saves\\one.sav");

    // What the drop script then posts, and what a page might forge.
    struct Post {
        const wchar_t* json;
        const wchar_t* files;
    };
    const Post posts[] = {
        {L"{\"veloriaDrag\":\"enter\",\"x\":30,\"y\":40}", nullptr},
        {L"{\"veloriaDrag\":\"over\",\"x\":35.5,\"y\":45}", nullptr},
        {L"{\"veloriaDrag\":\"drop\",\"x\":40,\"y\":50}", paths},
        {L"{\"veloriaDrag\":\"leave\",\"x\":0,\"y\":0}", nullptr},
        {L"{\"veloriaDrag\":\"drop\",\"x\":1,\"y\":2}", nullptr},  // no file on disk: the drag only ended
        {L"{\"veloriaDrag\":\"drop\"}", paths},                    // no position: not a drag message
        {L"{\"veloriaDrag\":\"fly\",\"x\":1,\"y\":2}", nullptr},
        {L"[1,2,3]", nullptr},
    };
    for (const auto& post : posts)
        EXPECT_EQ(standin_post_web_message_with_files(kPage, post.json, post.files), 1);
    // A string is a bridge call, whatever it says.
    EXPECT_EQ(standin_post_web_message(kPage, L"{\"veloriaDrag\":\"drop\",\"x\":1,\"y\":2}"), 1);

    const std::vector<std::string> dropped = {"C:\\saves\\one.sav", "C:\\saves\\two.sav"};
    struct Expected {
        DragKind kind;
        bool with_paths;
        double x, y;
    };
    const Expected expected[] = {{DragKind::Enter, false, 30, 40},
                                 {DragKind::Over, false, 35.5, 45},
                                 {DragKind::Drop, true, 40, 50},
                                 {DragKind::Leave, false, 0, 0},
                                 {DragKind::Leave, false, 0, 0}};
    ASSERT_EQ(sink_.drags.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sink_.drag_labels[i], "main");
        EXPECT_EQ(sink_.drags[i].kind, expected[i].kind);
        EXPECT_EQ(sink_.drags[i].paths, expected[i].with_paths ? dropped : std::vector<std::string>{});
        EXPECT_DOUBLE_EQ(sink_.drags[i].x, expected[i].x);
        EXPECT_DOUBLE_EQ(sink_.drags[i].y, expected[i].y);
    }
    ASSERT_EQ(sink_.channels.size(), 1u);
    EXPECT_EQ(sink_.channels[0].text, "{\"veloriaDrag\":\"drop\",\"x\":1,\"y\":2}");
}

}  // namespace
