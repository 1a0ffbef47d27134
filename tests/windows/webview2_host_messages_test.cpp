// The page's messages to the host, from the page and from its frames, the
// answers that go back to them, and the channel script that carries them.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "host/windows/webview2/webview2_scripts.hpp"
#include "stand_in_control.h"
#include "webview2_host_fixture.hpp"

namespace {

using namespace veloria::testing::webview2_host;

// Drives the host with simulated page and frame messages, then checks what the sink recorded and
// which scripts the journal says were run. The fixture tests install an answer, create the view
// and clear the journal so that startup calls don't count. A posted message lands in
// sink_.channels, and the string from answer_channel comes back as script in the page or frame
// that posted it. Without answer_channel the reply is held, so that a test can run it late. The
// last test compares the embedded channel script with its file.
TEST_F(WebView2Host, WebMessagesCarryTheReportedSourceAndRepliesRunAsScript) {
    // json(...).dump() quotes and escapes the received text, so it stays one string argument
    // inside the script whatever quotes it contains.
    sink_.answer_channel = [](const RecordingSink::Channel& call) {
        return "window.__veloriaShellCore.runCallback(7, " + json(call.text).dump() + ")";
    };
    create();
    standin_clear_journal();

    struct Case {
        const wchar_t* source;
        std::optional<std::string> reported;
    };
    // An empty source must reach the sink as nullopt, not as an empty string, so the core can tell
    // "not reported" from a URL.
    const Case cases[] = {
        {L"https://veloria.example/hra/hra.html", "https://veloria.example/hra/hra.html"},
        {L"https://cdn.other.example/frame.html", "https://cdn.other.example/frame.html"},
        {L"", std::nullopt},
    };
    for (const auto& c : cases) {
        sink_.channels.clear();
        ASSERT_EQ(standin_post_web_message(c.source, L"{\"cmd\":\"x\"}"), 1);
        ASSERT_EQ(sink_.channels.size(), 1u);
        EXPECT_EQ(sink_.channels[0].label, "main");
        EXPECT_EQ(sink_.channels[0].text, "{\"cmd\":\"x\"}");
        EXPECT_EQ(sink_.channels[0].source, c.reported);
    }
    // Three cases give three scripts: the message without a source is answered too.
    const auto executed = calls_named("WebView.ExecuteScript");
    ASSERT_EQ(executed.size(), 3u);
    EXPECT_EQ(executed[0].args[0], "window.__veloriaShellCore.runCallback(7, \"{\\\"cmd\\\":\\\"x\\\"}\")");
}

TEST_F(WebView2Host, FramesPostOverTheirOwnChannelAndTheirAnswersComeBackToThem) {
    sink_.answer_channel = [](const RecordingSink::Channel& call) {
        return "window.__veloriaShellCore.runCallback(7, " + json(call.text).dump() + ")";
    };
    create();
    // Parent 0 puts the frame directly under the page; passing a frame's id nests the new one
    // inside it.
    const int frame = standin_frame_created(0, L"game");
    ASSERT_GT(frame, 0);
    const int nested = standin_frame_created(frame, L"inner");
    ASSERT_GT(nested, 0);
    standin_clear_journal();

    // Each message carries its own frame's source; the answer runs in that frame.
    ASSERT_EQ(standin_post_frame_web_message(frame, L"https://veloria.example/hra/frame.html", L"{\"cmd\":\"a\"}"), 1);
    ASSERT_EQ(standin_post_frame_web_message(nested, L"https://cdn.other.example/x.html", L"{\"cmd\":\"b\"}"), 1);
    ASSERT_EQ(sink_.channels.size(), 2u);
    EXPECT_EQ(sink_.channels[0].label, "main");
    EXPECT_EQ(sink_.channels[0].source, "https://veloria.example/hra/frame.html");
    EXPECT_EQ(sink_.channels[1].source, "https://cdn.other.example/x.html");
    auto executed = calls_named("Frame.ExecuteScript");
    ASSERT_EQ(executed.size(), 2u);
    EXPECT_EQ(executed[0].args,
              json::array({frame, "window.__veloriaShellCore.runCallback(7, \"{\\\"cmd\\\":\\\"a\\\"}\")"}));
    EXPECT_EQ(executed[1].args[0], nested);
    EXPECT_TRUE(calls_named("WebView.ExecuteScript").empty());

    // An answer that arrives after its frame showed another document, or after
    // the frame went away, is dropped.
    sink_.answer_channel = nullptr;
    // With no answer_channel the sink keeps both replies, which leaves time to change the frames
    // before answering.
    ASSERT_EQ(standin_post_frame_web_message(frame, L"https://veloria.example/hra/frame.html", L"{}"), 1);
    ASSERT_EQ(standin_post_frame_web_message(nested, L"https://cdn.other.example/x.html", L"{}"), 1);
    ASSERT_EQ(sink_.held_replies.size(), 2u);
    standin_clear_journal();
    EXPECT_EQ(standin_frame_navigated(frame), 1);
    EXPECT_EQ(standin_frame_destroyed(nested), 1);
    for (auto& reply : sink_.held_replies) reply("window.__late = 1;");
    EXPECT_TRUE(calls_named("Frame.ExecuteScript").empty());
    // The journal was cleared just before the frame events, so this handler removal comes from
    // them and not from startup.
    EXPECT_NE(position_of(journal(), "remove_FrameWebMessageReceived"), std::string::npos);

    // The new document of the first frame is answered again.
    sink_.answer_channel = [](const RecordingSink::Channel&) { return std::string("window.__next = 1;"); };
    ASSERT_EQ(standin_post_frame_web_message(frame, L"https://veloria.example/hra/next.html", L"{}"), 1);
    // Navigation cancels the old document's answers but not the frame's channel, so a new message
    // gets exactly one script.
    executed = calls_named("Frame.ExecuteScript");
    ASSERT_EQ(executed.size(), 1u);
    EXPECT_EQ(executed[0].args, json::array({frame, "window.__next = 1;"}));
}

// The embedded channel object is its .js file, byte for byte.
TEST(WebView2Scripts, ChannelIsTheFileByteForByte) {
    // Binary mode keeps line endings as stored; text mode on Windows would turn CR LF into LF.
    std::ifstream in(VELORIA_WEBVIEW2_CHANNEL_JS, std::ios::binary);
    ASSERT_TRUE(in) << VELORIA_WEBVIEW2_CHANNEL_JS;
    std::ostringstream file;
    file << in.rdbuf();
    // An empty file would match an empty script, so that case is ruled out first.
    ASSERT_FALSE(file.str().empty()) << VELORIA_WEBVIEW2_CHANNEL_JS;
    EXPECT_EQ(wv2::scripts::channel(), file.str());
}

}  // namespace
