// The host's schemes: the page's requests reach the core, its answers come
// back, and the runtime's URLs map to the scheme form.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "host/windows/webview2/webview2_scheme.hpp"
#include "stand_in_control.h"
#include "webview2_host_fixture.hpp"

namespace {

using namespace veloria::testing::webview2_host;

// Sends scheme requests through the host and checks both halves of the trip: the request as the
// sink sees it and the response as the runtime gets it. answer_scheme plays the core and may
// respond at once, from a timer, or not at all; each way must end the request. body_text reads
// back the latest response body. The last test checks the URL mapping alone, without a window.
std::string body_text() {
    size_t size = 0;
    const unsigned char* body = standin_response_body(&size);
    return std::string(reinterpret_cast<const char*>(body), size);
}

TEST_F(WebView2Host, SchemeRequestsReachTheCoreAndItsResponseReturns) {
    sink_.answer_scheme = [](const SchemeRequest& request, SchemeResponder respond) {
        SchemeResponse response;
        // The status depends on the method, so the POST (200) and the later GET (404) show which
        // request an answer belongs to.
        response.status = request.method == "POST" ? 200 : 404;
        response.headers = {{"Access-Control-Allow-Origin", "https://veloria.example"},
                            {"Content-Type", "application/json"},
                            {"X-Broken", "a\r\nInjected: yes"}};
        const std::string body = "{\"ok\":true}";
        response.body.assign(body.begin(), body.end());
        respond(std::move(response));
    };
    create();

    const std::string payload = "{\"a\":1}";
    // The headers go in as one block split by CR LF, with no break after the last one; the sink
    // must see three separate entries.
    const int status = standin_request(
        L"http://velbridge.localhost/plugin%3Aapp%7Cshell_version", L"POST",
        L"Origin: https://veloria.example\r\nContent-Type: application/json\r\nVeloria-Key: k", payload.data(),
        payload.size());
    EXPECT_EQ(status, 200);
    EXPECT_STREQ(standin_response_reason(), "OK");
    // X-Broken is missing here: its value holds a line break that would start a header line of its
    // own, so the host leaves the whole header out.
    EXPECT_STREQ(standin_response_headers(),
                 "Access-Control-Allow-Origin: https://veloria.example\nContent-Type: application/json\n");
    EXPECT_EQ(body_text(), "{\"ok\":true}");

    ASSERT_EQ(sink_.schemes.size(), 1u);
    const auto& seen = sink_.schemes[0];
    EXPECT_EQ(seen.label, "main");
    EXPECT_EQ(seen.scheme, "velbridge");
    EXPECT_EQ(seen.request.method, "POST");
    // The host name's first label becomes the scheme and the percent escapes stay encoded, so %3A
    // is still %3A for the core.
    EXPECT_EQ(seen.request.url, "velbridge://localhost/plugin%3Aapp%7Cshell_version");
    ASSERT_EQ(seen.request.headers.size(), 3u);
    EXPECT_EQ(seen.request.headers[0].name, "Origin");
    EXPECT_EQ(seen.request.headers[0].value, "https://veloria.example");
    EXPECT_EQ(std::string(seen.request.body.begin(), seen.request.body.end()), payload);

    // The asset origin goes to the same handler under its own scheme.
    EXPECT_EQ(standin_request(L"http://velasset.localhost/index.html?x=1", L"GET", L"", nullptr, 0), 404);
    ASSERT_EQ(sink_.schemes.size(), 2u);
    EXPECT_EQ(sink_.schemes[1].scheme, "velasset");
    EXPECT_EQ(sink_.schemes[1].request.url, "velasset://localhost/index.html?x=1");

    // A look-alike host passes the filter but is not the host's.
    EXPECT_EQ(standin_request(L"http://velasset.localhost.evil.example/", L"GET", L"", nullptr, 0), 0);
    // The count stays at 2: the look-alike request never reached the core, and the status 0 above
    // shows that it got no response.
    EXPECT_EQ(sink_.schemes.size(), 2u);
}

std::vector<SchemeResponder> g_later;  // answers a timer gives after the handler returned

// Covers the two ways a handler can return without having answered: the answer comes later, or the
// responder is destroyed unused.
TEST_F(WebView2Host, LaterAndMissingAnswersBothEndTheRequest) {
    create();

    sink_.answer_scheme = [](const SchemeRequest&, SchemeResponder respond) {
        // The responder is parked in a global because the timer callback can't capture it. Moving
        // it also keeps it alive after the handler returns.
        g_later.push_back(std::move(respond));
        ::SetTimer(nullptr, 0, 0, [](HWND, UINT, UINT_PTR id, DWORD) {
            ::KillTimer(nullptr, id);
            if (g_later.empty()) return;
            // Taken off the list before it is called, so the list is already empty when the
            // request ends.
            auto respond = std::move(g_later.back());
            g_later.pop_back();
            SchemeResponse response;
            response.status = 201;
            respond(std::move(response));
        });
    };
    // The answer comes from a timer message, so 201 can come back just when messages are
    // dispatched while the request waits.
    EXPECT_EQ(standin_request(L"http://velbridge.localhost/a", L"POST", L"", nullptr, 0), 201);
    EXPECT_TRUE(g_later.empty());

    // A responder dropped unanswered still ends the page's request.
    sink_.answer_scheme = [](const SchemeRequest&, SchemeResponder) {};
    // Destroying the last owner of the responder has to count as an answer; otherwise the page
    // would wait forever. It gets 500 and a fixed text.
    EXPECT_EQ(standin_request(L"http://velbridge.localhost/b", L"POST", L"", nullptr, 0), 500);
    EXPECT_EQ(body_text(), "the host gave no response");
}

TEST(WebView2Scheme, RuntimeUrlsMapToTheSchemeForm) {
    const std::vector<std::string> schemes = {"velasset", "velbridge"};
    struct Case {
        const char* url;
        const char* scheme;  // null: not the host's
        const char* form;
    };
    // The match is exact: scheme http, host "<scheme>.localhost" and no port. A missing path
    // becomes "/", while query and fragment are kept. A longer host, "velassets", https and port
    // 8080 each give no result.
    const Case cases[] = {
        {"http://velasset.localhost/index.html", "velasset", "velasset://localhost/index.html"},
        {"http://velasset.localhost", "velasset", "velasset://localhost/"},
        {"http://velbridge.localhost/plugin%3Aevent%7Clisten?x#f", "velbridge",
         "velbridge://localhost/plugin%3Aevent%7Clisten?x#f"},
        {"http://velasset.localhost.evil.example/", nullptr, nullptr},
        {"http://velassets.localhost/", nullptr, nullptr},
        {"https://velasset.localhost/", nullptr, nullptr},
        {"http://velasset.localhost:8080/", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto form = wv2::to_scheme_form(c.url, schemes);
        if (c.scheme == nullptr) {
            EXPECT_FALSE(form.has_value());
            continue;
        }
        ASSERT_TRUE(form.has_value());
        EXPECT_EQ(form->scheme, c.scheme);
        EXPECT_EQ(form->url, c.form);
    }
}

}  // namespace
