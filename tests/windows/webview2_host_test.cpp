// The WebView2 host against the stand-in runtime: what it asks of the
// runtime while it starts, and how it answers the page's side afterwards.
#include <windows.h>
#include <shlobj.h>
#include <commctrl.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <shellapi.h>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/windows/webview2/webview2_environment.hpp"
#include "host/windows/webview2/webview2_runtime.hpp"
#include "host/windows/webview2/webview2_scheme.hpp"
#include "host/windows/webview2/webview2_scripts.hpp"
#include "host/windows/webview2/webview2_view.hpp"
#include "host/windows/webview2/webview2_wait.hpp"
#include "host/windows/win32/wide_text.hpp"
#include "stand_in_control.h"
#include "stand_in_journal.hpp"

namespace wv2 = veloria::host::wv2;
namespace win32 = veloria::host::win32;
using veloria::host::DragEvent;
using veloria::host::DragKind;
using veloria::host::SchemeRequest;
using veloria::host::SchemeResponder;
using veloria::host::SchemeResponse;
using veloria::host::ScriptSink;
using veloria::host::PhysicalPosition;
using veloria::host::PhysicalSize;
using veloria::host::Theme;
using nlohmann::json;

namespace {

// Runs the WebView2 host against a scripted runtime inside a real window and checks traffic both
// ways. The fixture makes a game window; create builds the view from setup and pumps messages so
// that the first navigation finishes. Calls made to the runtime are read back from the journal,
// while reports to the core land in RecordingSink, whose answer functions also supply the replies.
// The runtime's switches outlive a test, so SetUp resets them, and tests clear the journal after
// create to count later calls alone. Tests without the fixture cover pure mappings, the
// missing-runtime notice and the wait.
constexpr const char* kChannelScript =
    "Object.defineProperty(window, 'ipc', { value: Object.freeze({ postMessage: s => "
    "window.chrome.webview.postMessage(s) }) });";
// The first navigation goes here, so after create it is also the first entry in sink_.committed.
constexpr const char* kGamePage = "https://veloria.example/hra/hra.html";
// Becomes the last part of the profile folder's path, below the local application data folder.
constexpr const char* kTestIdentifier = "com.brightmere.veloria.test";

// Copies the path before freeing the shell's buffer. The buffer must be released even when the
// lookup fails, and CoTaskMemFree accepts null, so one path through the code serves both outcomes.
std::wstring local_app_data() {
    PWSTR path = nullptr;
    ::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path);
    std::wstring out = path != nullptr ? path : L"";
    ::CoTaskMemFree(path);
    return out;
}

// One recorded runtime call. args is a JSON array in parameter order, so tests pick arguments by
// position.
struct JournalLine {
    std::string call;
    json args;
};

// Takes a snapshot: calls made after it returns don't appear in the vector, so tests fetch it
// again after each action.
std::vector<JournalLine> journal() {
    std::vector<JournalLine> lines;
    for (auto& [call, args] : veloria::testing::journal_lines()) lines.push_back({call, std::move(args)});
    return lines;
}

// Matches by prefix and keeps journal order. "Settings." gathers every settings call, and
// "WebView.AddWebResourceRequestedFilter" also finds the longer name ending in
// WithRequestSourceKinds.
std::vector<JournalLine> calls_named(const std::string& prefix) {
    std::vector<JournalLine> out;
    for (auto& line : journal())
        if (line.call.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

// Position of the first journal line whose call is `call`; npos when absent.
std::size_t position_of(const std::vector<JournalLine>& lines, const std::string& call) {
    // Compares the whole name, unlike calls_named. Looking for
    // "Environment.CreateCoreWebView2Controller" therefore doesn't stop at
    // "Environment.CreateCoreWebView2ControllerOptions", a difference the older-runtime test
    // depends on.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].call == call) return i;
    return std::string::npos;
}

// Handles what is queued now, including messages posted meanwhile, and returns as soon as the
// queue is empty; it doesn't wait for work that comes later.
void pump_pending() {
    MSG message{};
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

// The core as this backend's tests see it: it records what arrives and
// answers as the test tells it to.
class RecordingSink final : public veloria::host::HostSink {
public:
    struct Scheme {
        std::string label;
        std::string scheme;
        SchemeRequest request;
    };
    // source is nullopt when the runtime reported no source for the message.
    struct Channel {
        std::string label;
        std::string text;
        std::optional<std::string> source;
    };

    // Records the request, then hands the responder to answer_scheme. With no function set, the
    // responder is destroyed unanswered when this call returns.
    void scheme_request(std::string_view label, std::string_view scheme, SchemeRequest request,
                        SchemeResponder respond) override {
        // The views are copied into strings because they need not outlive the call. The request is
        // moved into the record first, and the handler gets a reference to that record, valid
        // until schemes grows again.
        schemes.push_back({std::string(label), std::string(scheme), std::move(request)});
        if (answer_scheme) answer_scheme(schemes.back().request, std::move(respond));
    }
    // Records the message and either replies before returning or, with no answer_channel, stores
    // the reply. The test chooses between an immediate and a late answer by setting or clearing
    // that function.
    void channel_message(std::string_view label, std::string_view text, std::optional<std::string> source_url,
                         ScriptSink reply) override {
        channels.push_back({std::string(label), std::string(text), std::move(source_url)});
        if (answer_channel)
            reply(answer_channel(channels.back()));
        else
            held_replies.push_back(std::move(reply));
    }
    bool close_requested(std::string_view) override { return true; }
    void window_destroyed(std::string_view label) override { destroyed.emplace_back(label); }
    // Both vectors grow together, so the same index gives an event and its label.
    void drag_event(std::string_view label, const DragEvent& event) override {
        drag_labels.emplace_back(label);
        drags.push_back(event);
    }
    // Label and URL are joined into one string, so a single vector comparison checks both along
    // with their order.
    void document_committed(std::string_view label, std::string_view url) override {
        committed.emplace_back(std::string(label) + " " + std::string(url));
    }
    void window_resized(std::string_view, PhysicalSize) override {}
    void window_moved(std::string_view, PhysicalPosition) override {}
    void window_focus_changed(std::string_view, bool) override {}
    void window_scale_changed(std::string_view, double, PhysicalSize) override {}
    void theme_changed(std::string_view, Theme) override {}

    // Takes ownership of the responder: it may call it, keep it for later or let it go unanswered.
    std::function<void(const SchemeRequest&, SchemeResponder)> answer_scheme;
    // Returns the script to run as the answer. When empty, replies collect in held_replies.
    std::function<std::string(const Channel&)> answer_channel;
    std::vector<Scheme> schemes;
    std::vector<Channel> channels;
    std::vector<ScriptSink> held_replies;  // channel calls not answered yet
    std::vector<std::string> destroyed;
    std::vector<std::string> drag_labels;
    std::vector<DragEvent> drags;
    std::vector<std::string> committed;  // "<label> <url>"
};

// Adds no behaviour of its own, so whatever the web view does when this window is resized, moved
// or focused comes from the host.
LRESULT CALLBACK game_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return ::DefWindowProcW(window, message, wparam, lparam);
}

class WebView2Host : public ::testing::Test {
protected:
    // Puts the runtime's switches back to normal before each test. The older-runtime test, for
    // one, leaves the legacy switch on, and a failure armed in one test would otherwise hit the
    // next.
    void SetUp() override {
        standin_set_runtime_missing(0);
        standin_set_legacy(0);
        standin_clear_failures();
        standin_clear_journal();
        // The class stays registered for the life of the process, so from the second test on
        // RegisterClassW fails because the name exists. The result is ignored for that reason; the
        // window check below catches a class that is really missing.
        WNDCLASSW game_class{};
        game_class.lpfnWndProc = game_window_proc;
        game_class.hInstance = ::GetModuleHandleW(nullptr);
        game_class.lpszClassName = L"VeloriaTestGameWindow";
        ::RegisterClassW(&game_class);
        // 800 by 600 is the outer size, borders and caption included. Tests ask for the client
        // rectangle instead of assuming these numbers.
        window_ = ::CreateWindowExW(0, L"VeloriaTestGameWindow", L"Veloria", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40,
                                    40, 800, 600, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window_, nullptr);
    }
    // The order matters: armed failures go first so that closing doesn't run into them, then the
    // view is released while its parent window still exists, then the window. The final pump
    // handles messages left in the queue so that they don't reach the next test.
    void TearDown() override {
        standin_clear_failures();
        view_.reset();
        // A test may have destroyed the window itself, so the handle is checked before use.
        if (window_ != nullptr && ::IsWindow(window_)) ::DestroyWindow(window_);
        pump_pending();
    }

    // Builds a fresh setup for each creation and prepares the profile folder on the way. It uses
    // EXPECT because the fatal ASSERT macros return without a value and so don't compile in a
    // function that returns one.
    wv2::WebViewSetup setup() const {
        wv2::WebViewSetup s;
        s.window = window_;
        s.label = "main";
        s.url = kGamePage;
        // The order counts: the channel object comes first so that the later scripts can already
        // use it.
        s.scripts = {{kChannelScript, true}, {"window.__second = 2;", true}, {"window.__third = 3;", true}};
        s.schemes = {"velasset", "velbridge"};
        auto folder = wv2::prepare_profile_folder(kTestIdentifier);
        EXPECT_TRUE(folder.ok());
        if (folder.ok()) s.profile_folder = folder.value();
        return s;
    }

    // Creates the web view and lets the navigation it started run.
    void create() {
        // The result stays local until it is known to be good; on failure view_ keeps its former
        // value and the assertion reports the host's message.
        auto view = wv2::create_webview2_view(setup(), sink_);
        ASSERT_TRUE(view.ok()) << view.error().message;
        view_ = std::move(view.value());
        // The navigation finishes through queued messages. Without this pump sink_.committed would
        // still be empty when the test looks.
        pump_pending();
    }

    HWND window_ = nullptr;
    // Declared before view_, so it is destroyed after it and the view can report to it until its
    // own end.
    RecordingSink sink_;
    std::unique_ptr<wv2::WebView2View> view_;
};

// Checks a whole startup from a single journal snapshot: first the order of the steps, then the
// arguments of each group of calls.
TEST_F(WebView2Host, NormalStartAsksTheRuntimeInOrder) {
    create();
    const auto lines = journal();

    // Creation steps, in order.
    const std::vector<std::string> steps = {
        "CreateCoreWebView2EnvironmentWithOptions",
        "Environment.CreateCoreWebView2ControllerOptions",
        "ControllerOptions.put_IsInPrivateModeEnabled",
        "Environment.CreateCoreWebView2ControllerWithOptions",
        "Profile.put_PreferredColorScheme",
        "Settings.put_IsStatusBarEnabled",
        "add_WindowCloseRequested",
        "add_NavigationStarting",
        "add_NewWindowRequested",
        "add_DownloadStarting",
        "add_WebMessageReceived",
        "WebView.AddWebResourceRequestedFilterWithRequestSourceKinds",
        "add_WebResourceRequested",
        "WebView.AddScriptToExecuteOnDocumentCreated",
        "WebView.Navigate",
        "Controller.put_IsVisible",
        "Controller.MoveFocus",
        "Controller.put_AllowExternalDrop",
        "Controller.put_Bounds",
    };
    // Each step's first occurrence must lie at or after the one before it. Other calls may stand
    // in between, so an additional runtime call doesn't break the check, but a swapped pair does.
    std::size_t previous = 0;
    for (const auto& step : steps) {
        const std::size_t at = position_of(lines, step);
        ASSERT_NE(at, std::string::npos) << step << " missing";
        EXPECT_GE(at, previous) << step << " out of order";
        previous = at;
    }

    // Environment: no browser folder, the created profile folder, every option.
    const auto& environment = lines[position_of(lines, "CreateCoreWebView2EnvironmentWithOptions")].args;
    EXPECT_TRUE(environment[0].is_null());
    EXPECT_EQ(environment[1]["path"], win32::narrow(local_app_data()) + "\\" + kTestIdentifier);
    // Records whether the folder existed at the moment of the call, so it must be created before
    // the environment is requested.
    EXPECT_TRUE(environment[1]["exists"].get<bool>());
    const json& options = environment[2];
    EXPECT_EQ(options["AdditionalBrowserArguments"],
              "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
              "--autoplay-policy=no-user-gesture-required");
    EXPECT_EQ(options["TargetCompatibleBrowserVersion"], "145.0.3800.47");
    // scripts/wine-ctest runs Wine in the C locale, whose UI language is US English.
    EXPECT_EQ(options["Language"], "en-US");
    EXPECT_EQ(options["AllowSingleSignOnUsingOSPrimaryAccount"], false);
    EXPECT_EQ(options["ExclusiveUserDataFolderAccess"], false);
    EXPECT_EQ(options["IsCustomCrashReportingEnabled"], false);
    EXPECT_EQ(options["CustomSchemeRegistrations"], 0);
    EXPECT_EQ(options["EnableTrackingPrevention"], true);
    EXPECT_EQ(options["AreBrowserExtensionsEnabled"], false);
    EXPECT_EQ(options["ChannelSearchKind"], 0);
    EXPECT_EQ(options["ReleaseChannels"], 0xF);
    EXPECT_EQ(options["ScrollBarStyle"], 0);

    // The controller lives in the host child window, inside the game window.
    const auto& controller = lines[position_of(lines, "Environment.CreateCoreWebView2ControllerWithOptions")].args[0];
    EXPECT_EQ(controller["class"], "VeloriaWebViewHost");
    // Window handles travel through the journal as numbers, so both sides are compared as integers
    // of pointer size.
    EXPECT_EQ(controller["window"].get<std::uintptr_t>(), reinterpret_cast<std::uintptr_t>(view_->host_window()));
    EXPECT_EQ(controller["parent"].get<std::uintptr_t>(), reinterpret_cast<std::uintptr_t>(window_));
    EXPECT_EQ(controller["inPrivate"], false);
    EXPECT_EQ(controller["profileName"], "");
    RECT client{};
    ::GetClientRect(window_, &client);
    // A client rectangle starts at 0,0, so right and bottom are its width and height. The child
    // must already fill the game window when the controller is created in it.
    EXPECT_EQ(controller["client"], json::array({client.right, client.bottom}));

    // The settings with their values, in order; the user agent and the
    // accelerator keys are left alone.
    std::vector<std::pair<std::string, bool>> settings;
    // The whole list is compared, so a setting that is missing, extra or out of order fails; this
    // is also how the settings left alone are checked.
    for (const auto& line : calls_named("Settings.")) settings.emplace_back(line.call, line.args[0].get<bool>());
    const std::vector<std::pair<std::string, bool>> expected_settings = {
        {"Settings.put_IsStatusBarEnabled", false},
        {"Settings.put_AreDefaultContextMenusEnabled", true},
        {"Settings.put_IsZoomControlEnabled", false},
        {"Settings.put_AreDevToolsEnabled", false},
        {"Settings.put_IsScriptEnabled", true},
        {"Settings.put_IsGeneralAutofillEnabled", true},
        {"Settings.put_IsPinchZoomEnabled", false},
        {"Settings.put_IsSwipeNavigationEnabled", false},
        {"Settings.put_IsNonClientRegionSupportEnabled", true},
    };
    EXPECT_EQ(settings, expected_settings);

    // Scripts one by one, channel object first, exactly.
    std::vector<std::string> scripts;
    for (const auto& line : calls_named("WebView.AddScriptToExecuteOnDocumentCreated"))
        scripts.push_back(line.args[0].get<std::string>());
    EXPECT_EQ(scripts, (std::vector<std::string>{kChannelScript, "window.__second = 2;", "window.__third = 3;"}));

    // Both filters, all contexts, all request sources.
    std::vector<json> filters;
    // The pattern ends in ".*" and so also lets through hosts such as
    // velasset.localhost.evil.example. The exact check of the host name is left to
    // wv2::to_scheme_form.
    for (const auto& line : calls_named("WebView.AddWebResourceRequestedFilter")) filters.push_back(line.args);
    EXPECT_EQ(filters, (std::vector<json>{json::array({"http://velasset.*", 0, 0xFFFFFFFFu}),
                                          json::array({"http://velbridge.*", 0, 0xFFFFFFFFu})}));

    const auto navigations = calls_named("WebView.Navigate");
    ASSERT_EQ(navigations.size(), 1u);
    EXPECT_EQ(navigations[0].args[0], kGamePage);

    EXPECT_EQ(lines[position_of(lines, "Controller.put_AllowExternalDrop")].args[0], false);
    RECT child{};
    ::GetClientRect(view_->host_window(), &child);
    // Bounds may be set more than once during startup; the last call is the one that holds and
    // must match the child window.
    EXPECT_EQ(calls_named("Controller.put_Bounds").back().args,
              json::array({0, 0, child.right, child.bottom}));
}

// Simulates a runtime without the newer interfaces. Creation must still succeed by falling back to
// the older calls and leaving out steps that have no older form.
TEST_F(WebView2Host, OlderRuntimeSkipsNewerStepsAndUsesTheOlderFilter) {
    standin_set_legacy(1);
    create();
    const auto lines = journal();
    // Needs the exact match of position_of: the plain call has to be there and, on the next line,
    // the options call must not.
    EXPECT_NE(position_of(lines, "Environment.CreateCoreWebView2Controller"), std::string::npos);
    EXPECT_EQ(position_of(lines, "Environment.CreateCoreWebView2ControllerOptions"), std::string::npos);
    EXPECT_EQ(position_of(lines, "Profile.put_PreferredColorScheme"), std::string::npos);
    EXPECT_EQ(position_of(lines, "Controller.put_AllowExternalDrop"), std::string::npos);
    // Five of the nine settings of a normal start remain; the other four need newer interfaces.
    EXPECT_EQ(calls_named("Settings.").size(), 5u);
    std::vector<json> filters;
    for (const auto& line : calls_named("WebView.AddWebResourceRequestedFilter")) {
        // The prefix search would accept the newer method as well, so each name is checked in
        // full. The older call takes two arguments, without the request sources.
        EXPECT_EQ(line.call, "WebView.AddWebResourceRequestedFilter");
        filters.push_back(line.args);
    }
    EXPECT_EQ(filters, (std::vector<json>{json::array({"http://velasset.*", 0}),
                                          json::array({"http://velbridge.*", 0})}));
    EXPECT_EQ(calls_named("WebView.Navigate").size(), 1u);
}

// Breaks one creation step at a time and expects the same result each time: an error that carries
// the step's code, and no window, controller or page left over.
TEST_F(WebView2Host, EachFailingCreationStepEndsCreationWithItsCode) {
    // in_completion chooses where the failure shows. False makes the call itself return the code;
    // true lets the call succeed and passes the code to its completion handler. Asynchronous steps
    // are therefore listed once for each way.
    struct Case {
        const char* call;
        HRESULT code;
        bool in_completion;
    };
    const Case cases[] = {
        {"CreateCoreWebView2EnvironmentWithOptions", E_ACCESSDENIED, false},
        {"CreateCoreWebView2EnvironmentWithOptions", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), true},
        {"Environment.CreateCoreWebView2ControllerOptions", E_OUTOFMEMORY, false},
        {"ControllerOptions.put_IsInPrivateModeEnabled", E_INVALIDARG, false},
        {"Environment.CreateCoreWebView2ControllerWithOptions", E_FAIL, false},
        {"Environment.CreateCoreWebView2ControllerWithOptions", E_ABORT, true},
        {"WebView.get_Profile", E_UNEXPECTED, false},
        {"Profile.put_PreferredColorScheme", E_FAIL, false},
        {"WebView.get_Settings", E_UNEXPECTED, false},
        {"Settings.put_IsStatusBarEnabled", E_ACCESSDENIED, false},
        {"Settings.put_IsNonClientRegionSupportEnabled", E_NOTIMPL, false},
        {"add_WindowCloseRequested", E_FAIL, false},
        {"add_NavigationStarting", E_FAIL, false},
        {"add_NewWindowRequested", E_FAIL, false},
        {"add_DownloadStarting", E_FAIL, false},
        {"add_WebMessageReceived", E_FAIL, false},
        {"add_FrameCreated", E_FAIL, false},
        {"WebView.AddWebResourceRequestedFilterWithRequestSourceKinds", E_INVALIDARG, false},
        {"add_WebResourceRequested", E_FAIL, false},
        {"WebView.AddScriptToExecuteOnDocumentCreated", E_OUTOFMEMORY, false},
        {"WebView.AddScriptToExecuteOnDocumentCreated", E_ABORT, true},
        {"WebView.Navigate", E_INVALIDARG, false},
        {"Controller.put_IsVisible", E_ABORT, false},
        {"Controller.MoveFocus", E_ABORT, false},
        {"Controller.put_AllowExternalDrop", E_FAIL, false},
        {"Controller.put_Bounds", E_FAIL, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.call) + (c.in_completion ? " (completion)" : ""));
        // Each round starts clean, so the previous case's failure and its journal lines don't
        // affect this one. The game window is shared by all rounds.
        standin_clear_failures();
        standin_clear_journal();
        standin_fail_call(c.call, c.code, c.in_completion ? 1 : 0);
        auto view = wv2::create_webview2_view(setup(), sink_);
        // Runs work that was queued before the failure, so anything it would still do shows up in
        // the checks below.
        pump_pending();
        ASSERT_FALSE(view.ok());
        // "0x", eight digits and the terminator take 11 of the 16 characters. E_ACCESSDENIED, for
        // example, gives 0x80070005.
        char code[16];
        std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(c.code));
        // rfind from position 0 is a "starts with" test: the code must follow the fixed text
        // directly, and whatever comes after it is left open.
        EXPECT_EQ(view.error().message.rfind(std::string("failed to create webview: WebView2 error: ") + code, 0), 0u)
            << view.error().message;

        // Nothing is left behind: no host child window, no open controller,
        // and no page once a step before the navigation failed.
        EXPECT_EQ(::FindWindowExW(window_, nullptr, wv2::kHostWindowClass, nullptr), nullptr);
        const auto lines = journal();
        // Works out from the call's name whether a controller existed when the step failed. The
        // environment calls and the private-mode option come before it, so nothing needs closing
        // there. A failure in "WebView.get_Profile" comes after it, so Controller.Close must be in
        // the journal.
        const bool controller_made = std::string(c.call).rfind("CreateCoreWebView2", 0) != 0 &&
                                     std::string(c.call).rfind("Environment.", 0) != 0 &&
                                     std::string(c.call) != "ControllerOptions.put_IsInPrivateModeEnabled";
        EXPECT_EQ(position_of(lines, "Controller.Close") != std::string::npos, controller_made);
        const std::size_t navigate = position_of(lines, "WebView.Navigate");
        // put_IsVisible follows Navigate, so its absence shows that creation didn't get past the
        // navigation. Navigate's own case is excepted, since there the call was made and may stand
        // in the journal.
        if (position_of(lines, "Controller.put_IsVisible") == std::string::npos &&
            std::string(c.call) != "WebView.Navigate")
            EXPECT_EQ(navigate, std::string::npos);
    }
}

// Changes the real per-user setting, creates a view for each state of it and puts the earlier
// state back at the end.
TEST_F(WebView2Host, ColourSchemeFollowsTheAppThemeInTheRegistry) {
    constexpr const wchar_t* kPersonalize = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
    DWORD previous = 0;
    DWORD size = sizeof previous;
    // RRF_RT_REG_DWORD accepts no other type, so had_value means that previous holds a DWORD which
    // can be written back unchanged.
    const bool had_value = ::RegGetValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme", RRF_RT_REG_DWORD,
                                          nullptr, &previous, &size) == ERROR_SUCCESS;
    struct Case {
        std::optional<DWORD> apps_use_light_theme;
        unsigned scheme;
    };
    // 0 asks for dark and 1 for light; a missing value counts as light.
    const Case cases[] = {{0, wv2::COREWEBVIEW2_PREFERRED_COLOR_SCHEME_DARK},
                          {1, wv2::COREWEBVIEW2_PREFERRED_COLOR_SCHEME_LIGHT},
                          {std::nullopt, wv2::COREWEBVIEW2_PREFERRED_COLOR_SCHEME_LIGHT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.apps_use_light_theme ? std::to_string(*c.apps_use_light_theme) : "no value");
        if (c.apps_use_light_theme) {
            const DWORD value = *c.apps_use_light_theme;
            ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme", REG_DWORD, &value,
                                        sizeof value),
                      ERROR_SUCCESS);
        } else {
            ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme");
        }
        // The old view goes before the journal is cleared, so its closing calls don't count. The
        // new one is needed because the scheme is set during creation.
        view_.reset();
        standin_clear_journal();
        create();
        const auto scheme = calls_named("Profile.put_PreferredColorScheme");
        ASSERT_EQ(scheme.size(), 1u);
        EXPECT_EQ(scheme[0].args, json::array({c.scheme}));
    }
    // The last case deletes the value, so one that existed before has to be written again;
    // otherwise the key stays without it.
    if (had_value)
        ::RegSetKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme", REG_DWORD, &previous, sizeof previous);
    else
        ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme");
}

// Follows a page message to the sink and its answer back to the page, for sources of the page's
// own site, of another site and for none.
TEST_F(WebView2Host, WebMessagesCarryTheReportedSourceAndRepliesRunAsScript) {
    // dump() turns the received text into a quoted, escaped literal: {"cmd":"x"} becomes
    // "{\"cmd\":\"x\"}", which the script passes on as one string.
    sink_.answer_channel = [](const RecordingSink::Channel& call) {
        return "window.__veloriaShellCore.runCallback(7, " + json(call.text).dump() + ")";
    };
    create();
    standin_clear_journal();

    struct Case {
        const wchar_t* source;
        std::optional<std::string> reported;
    };
    const Case cases[] = {
        {L"https://veloria.example/hra/hra.html", "https://veloria.example/hra/hra.html"},
        {L"https://cdn.other.example/frame.html", "https://cdn.other.example/frame.html"},
        {L"", std::nullopt},
    };
    for (const auto& c : cases) {
        // Emptied for each case so that index 0 is the message just posted.
        sink_.channels.clear();
        ASSERT_EQ(standin_post_web_message(c.source, L"{\"cmd\":\"x\"}"), 1);
        ASSERT_EQ(sink_.channels.size(), 1u);
        EXPECT_EQ(sink_.channels[0].label, "main");
        EXPECT_EQ(sink_.channels[0].text, "{\"cmd\":\"x\"}");
        // The source is passed on as reported, even from a foreign site; the host doesn't filter
        // here. An empty one turns into nullopt.
        EXPECT_EQ(sink_.channels[0].source, c.reported);
    }
    // The journal isn't cleared between cases, so it holds one script for each of the three
    // messages.
    const auto executed = calls_named("WebView.ExecuteScript");
    ASSERT_EQ(executed.size(), 3u);
    EXPECT_EQ(executed[0].args[0], "window.__veloriaShellCore.runCallback(7, \"{\\\"cmd\\\":\\\"x\\\"}\")");
}

// Checks that answers are tied to the frame that asked, and to the document it showed when it
// asked.
TEST_F(WebView2Host, FramesPostOverTheirOwnChannelAndTheirAnswersComeBackToThem) {
    sink_.answer_channel = [](const RecordingSink::Channel& call) {
        return "window.__veloriaShellCore.runCallback(7, " + json(call.text).dump() + ")";
    };
    create();
    // The first frame hangs under the page (parent 0) and the second inside the first, so frames
    // created within frames must be wired up as well.
    const int frame = standin_frame_created(0, L"game");
    ASSERT_GT(frame, 0);
    const int nested = standin_frame_created(frame, L"inner");
    ASSERT_GT(nested, 0);
    standin_clear_journal();

    // Each message carries its own frame's source; the answer runs in that frame.
    ASSERT_EQ(standin_post_frame_web_message(frame, L"https://veloria.example/hra/frame.html", L"{\"cmd\":\"a\"}"), 1);
    ASSERT_EQ(standin_post_frame_web_message(nested, L"https://cdn.other.example/x.html", L"{\"cmd\":\"b\"}"), 1);
    ASSERT_EQ(sink_.channels.size(), 2u);
    // The label names the web view, not the frame, so frame messages also arrive as "main"; the
    // source is what tells them apart.
    EXPECT_EQ(sink_.channels[0].label, "main");
    EXPECT_EQ(sink_.channels[0].source, "https://veloria.example/hra/frame.html");
    EXPECT_EQ(sink_.channels[1].source, "https://cdn.other.example/x.html");
    auto executed = calls_named("Frame.ExecuteScript");
    ASSERT_EQ(executed.size(), 2u);
    EXPECT_EQ(executed[0].args,
              json::array({frame, "window.__veloriaShellCore.runCallback(7, \"{\\\"cmd\\\":\\\"a\\\"}\")"}));
    EXPECT_EQ(executed[1].args[0], nested);
    // An answer run in the page instead would look for a callback that was registered in the
    // frame's own script context.
    EXPECT_TRUE(calls_named("WebView.ExecuteScript").empty());

    // An answer that arrives after its frame showed another document, or after
    // the frame went away, is dropped.
    sink_.answer_channel = nullptr;
    // Both messages are left open, one for each way a frame's document can go: by navigation and
    // by removal of the frame.
    ASSERT_EQ(standin_post_frame_web_message(frame, L"https://veloria.example/hra/frame.html", L"{}"), 1);
    ASSERT_EQ(standin_post_frame_web_message(nested, L"https://cdn.other.example/x.html", L"{}"), 1);
    ASSERT_EQ(sink_.held_replies.size(), 2u);
    standin_clear_journal();
    EXPECT_EQ(standin_frame_navigated(frame), 1);
    EXPECT_EQ(standin_frame_destroyed(nested), 1);
    // The replies are still callable after their frames changed; they must do nothing, neither run
    // in the new document nor fail on the missing frame.
    for (auto& reply : sink_.held_replies) reply("window.__late = 1;");
    EXPECT_TRUE(calls_named("Frame.ExecuteScript").empty());
    // Cleared before the frame events, the journal can't owe this removal to anything earlier.
    EXPECT_NE(position_of(journal(), "remove_FrameWebMessageReceived"), std::string::npos);

    // The new document of the first frame is answered again.
    sink_.answer_channel = [](const RecordingSink::Channel&) { return std::string("window.__next = 1;"); };
    ASSERT_EQ(standin_post_frame_web_message(frame, L"https://veloria.example/hra/next.html", L"{}"), 1);
    // The one script belongs to the new message. The late replies have not been queued up and sent
    // after all.
    executed = calls_named("Frame.ExecuteScript");
    ASSERT_EQ(executed.size(), 1u);
    EXPECT_EQ(executed[0].args, json::array({frame, "window.__next = 1;"}));
}

// The body may contain zero bytes, so it is copied by the length the runtime gives and not up to a
// terminator.
std::string body_text() {
    size_t size = 0;
    const unsigned char* body = standin_response_body(&size);
    return std::string(reinterpret_cast<const char*>(body), size);
}

// Follows a POST in full detail, then a GET under the second scheme, then a request that must not
// get through.
TEST_F(WebView2Host, SchemeRequestsReachTheCoreAndItsResponseReturns) {
    sink_.answer_scheme = [](const SchemeRequest& request, SchemeResponder respond) {
        SchemeResponse response;
        // 200 for POST and 404 otherwise: the two statuses show that each response reached its own
        // request and that the method arrived intact.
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
    const int status = standin_request(
        L"http://velbridge.localhost/plugin%3Aapp%7Cshell_version", L"POST",
        L"Origin: https://veloria.example\r\nContent-Type: application/json\r\nVeloria-Key: k", payload.data(),
        payload.size());
    EXPECT_EQ(status, 200);
    EXPECT_STREQ(standin_response_reason(), "OK");
    // Two of the three headers remain, in order. Written out, X-Broken's value would continue as a
    // separate line "Injected: yes", so the header is dropped as a whole while the rest of the
    // response goes through.
    EXPECT_STREQ(standin_response_headers(),
                 "Access-Control-Allow-Origin: https://veloria.example\nContent-Type: application/json\n");
    EXPECT_EQ(body_text(), "{\"ok\":true}");

    ASSERT_EQ(sink_.schemes.size(), 1u);
    const auto& seen = sink_.schemes[0];
    EXPECT_EQ(seen.label, "main");
    EXPECT_EQ(seen.scheme, "velbridge");
    EXPECT_EQ(seen.request.method, "POST");
    EXPECT_EQ(seen.request.url, "velbridge://localhost/plugin%3Aapp%7Cshell_version");
    // The header block had two CR LF breaks and none at the end, so the last header must be picked
    // up without one.
    ASSERT_EQ(seen.request.headers.size(), 3u);
    EXPECT_EQ(seen.request.headers[0].name, "Origin");
    EXPECT_EQ(seen.request.headers[0].value, "https://veloria.example");
    EXPECT_EQ(std::string(seen.request.body.begin(), seen.request.body.end()), payload);

    // The asset origin goes to the same handler under its own scheme.
    EXPECT_EQ(standin_request(L"http://velasset.localhost/index.html?x=1", L"GET", L"", nullptr, 0), 404);
    ASSERT_EQ(sink_.schemes.size(), 2u);
    EXPECT_EQ(sink_.schemes[1].scheme, "velasset");
    // The query string belongs to the URL that the core receives.
    EXPECT_EQ(sink_.schemes[1].request.url, "velasset://localhost/index.html?x=1");

    // A look-alike host passes the filter but is not the host's.
    EXPECT_EQ(standin_request(L"http://velasset.localhost.evil.example/", L"GET", L"", nullptr, 0), 0);
    // Still 2 records: the request was turned away before the sink, and the runtime saw status 0,
    // not an error response from the host.
    EXPECT_EQ(sink_.schemes.size(), 2u);
}

std::vector<SchemeResponder> g_later;  // answers a timer gives after the handler returned

// A request must end even if the handler returns without answering, whether the answer is merely
// late or will not come.
TEST_F(WebView2Host, LaterAndMissingAnswersBothEndTheRequest) {
    create();

    sink_.answer_scheme = [](const SchemeRequest&, SchemeResponder respond) {
        // The responder is moved out of the handler's parameter, so the handler's return doesn't
        // destroy it and so end the request early.
        g_later.push_back(std::move(respond));
        ::SetTimer(nullptr, 0, 0, [](HWND, UINT, UINT_PTR id, DWORD) {
            ::KillTimer(nullptr, id);
            if (g_later.empty()) return;
            // Moved to a local and removed from the list before the call, so g_later no longer
            // holds it when the waiting request continues.
            auto respond = std::move(g_later.back());
            g_later.pop_back();
            SchemeResponse response;
            response.status = 201;
            respond(std::move(response));
        });
    };
    // The timer fires through the message queue, so the status shows that messages were handled
    // before the request returned.
    EXPECT_EQ(standin_request(L"http://velbridge.localhost/a", L"POST", L"", nullptr, 0), 201);
    EXPECT_TRUE(g_later.empty());

    // A responder dropped unanswered still ends the page's request.
    sink_.answer_scheme = [](const SchemeRequest&, SchemeResponder) {};
    // The lambda's parameter is destroyed on return without having been called. That alone must
    // finish the request, with status 500 and the text below.
    EXPECT_EQ(standin_request(L"http://velbridge.localhost/b", L"POST", L"", nullptr, 0), 500);
    EXPECT_EQ(body_text(), "the host gave no response");
}

TEST_F(WebView2Host, PageRequestsGetTheFixedAnswers) {
    create();
    standin_clear_journal();

    EXPECT_EQ(standin_new_window_requested(L"https://elsewhere.example/"), STANDIN_HANDLED);
    EXPECT_EQ(standin_download_starting(L"https://veloria.example/save.bin", L"C:\\Downloads\\save.bin"),
              STANDIN_HANDLED);
    // The download is handled by the host, yet the target path stays the one that the runtime
    // proposed.
    EXPECT_STREQ(standin_download_path(), "C:\\Downloads\\save.bin");
    // Covers the own site, a foreign site, plain http and about:blank. The result 0 is the same
    // for all four: navigation isn't limited by address.
    for (const wchar_t* url : {L"https://veloria.example/hra/other.html", L"https://elsewhere.example/",
                               L"http://plain.example/", L"about:blank"})
        EXPECT_EQ(standin_navigation_starting(url), 0) << win32::narrow(url);
    EXPECT_EQ(calls_named("WebView.Navigate").size(), 0u);

    // Kept in a local because the view forgets its handle on close, and the test still has to ask
    // whether that window exists.
    const HWND child = view_->host_window();
    ASSERT_TRUE(::IsWindow(child));
    EXPECT_EQ(standin_close_requested(), 1);
    EXPECT_FALSE(::IsWindow(child));
    EXPECT_TRUE(::IsWindow(window_));
    // The view object outlives its window, so callers must expect a null handle after the page has
    // closed itself.
    EXPECT_EQ(view_->host_window(), nullptr);
    EXPECT_NE(position_of(journal(), "Controller.Close"), std::string::npos);
    // window_destroyed reports the end of the game window, which is still open here.
    EXPECT_TRUE(sink_.destroyed.empty());
}

// Reads the commit list after the first navigation and again after two more, so a lost, doubled or
// reordered report shows.
TEST_F(WebView2Host, EveryTopLevelDocumentIsReportedWithItsUrl) {
    create();
    ASSERT_EQ(sink_.committed, (std::vector<std::string>{std::string("main ") + kGamePage}))
        << "the first navigation's document";
    EXPECT_EQ(standin_navigation_starting(L"https://veloria.example/hra/hra.html"), 0);  // a reload
    EXPECT_EQ(standin_navigation_starting(L"https://play.veloria.example/lobby"), 0);
    EXPECT_EQ(sink_.committed, (std::vector<std::string>{std::string("main ") + kGamePage,
                                                         std::string("main ") + kGamePage,
                                                         "main https://play.veloria.example/lobby"}));
}

// Changes the game window step by step and checks which runtime call follows. The journal is
// cleared before each step so that each check sees its own calls.
TEST_F(WebView2Host, TheWebViewFollowsTheGameWindow) {
    create();
    standin_clear_journal();

    ::SetWindowPos(window_, nullptr, 0, 0, 640, 480, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client{};
    ::GetClientRect(window_, &client);
    // SetWindowPos sends its messages straight to a window of the same thread, so the new bounds
    // are in the journal without pumping.
    const auto bounds = calls_named("Controller.put_Bounds");
    ASSERT_FALSE(bounds.empty());
    // Bounds are relative to the child window, so they start at 0,0 and take their size from the
    // game window's client area.
    EXPECT_EQ(bounds.back().args, json::array({0, 0, client.right, client.bottom}));
    RECT child{};
    ::GetClientRect(view_->host_window(), &child);
    EXPECT_EQ(child.right, client.right);
    EXPECT_EQ(child.bottom, client.bottom);

    standin_clear_journal();
    ::SetWindowPos(window_, nullptr, 100, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // A move leaves the size alone, but the runtime has to be told, since it places its own popups
    // by screen position.
    EXPECT_NE(position_of(journal(), "Controller.NotifyParentWindowPositionChanged"), std::string::npos);

    standin_clear_journal();
    ::SendMessageW(window_, WM_SETFOCUS, 0, 0);
    // Focus given to the game window is passed on to the page, once per focus message.
    const auto focus = calls_named("Controller.MoveFocus");
    ASSERT_EQ(focus.size(), 1u);
    EXPECT_EQ(focus[0].args, json::array({0}));

    // Minimising keeps the last bounds.
    standin_clear_journal();
    ::SendMessageW(window_, WM_SIZE, SIZE_MINIMIZED, 0);
    // A minimised window reports a size of zero; applying it would shrink the page to nothing and
    // force a new layout on restore.
    EXPECT_TRUE(calls_named("Controller.put_Bounds").empty());

    // The game window's end releases the controller.
    standin_clear_journal();
    ::DestroyWindow(window_);
    // The handle is dead now; clearing it keeps TearDown from destroying the window again. view_
    // still exists and is released there without a window.
    window_ = nullptr;
    EXPECT_NE(position_of(journal(), "Controller.Close"), std::string::npos);
}

// A data object that carries files in the Windows file-drop format.
class FileDrop final : public IDataObject {
public:
    // Builds the memory block that Explorer would supply: a DROPFILES header, followed by the
    // paths, each ended by a zero, and one more zero to end the list.
    explicit FileDrop(const std::vector<std::wstring>& paths) {
        std::wstring list;
        // Adds the zero as a character. As a string literal L"\0" it would count as empty, and the
        // paths would run together.
        for (const auto& path : paths) list += path + L'\0';
        list += L'\0';
        // For the two 16-character paths used below the list has 2 * (16 + 1) + 1 = 35 characters,
        // or 70 bytes, after the 20-byte header.
        const SIZE_T size = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
        // GHND also zero-fills the block, so the header fields not set below are 0.
        memory_ = ::GlobalAlloc(GHND, size);
        auto* header = static_cast<DROPFILES*>(::GlobalLock(memory_));
        // Offset of the path list from the start of the block; the list follows the header
        // directly. fWide marks it as UTF-16.
        header->pFiles = sizeof(DROPFILES);
        header->fWide = TRUE;
        std::memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), list.data(), list.size() * sizeof(wchar_t));
        ::GlobalUnlock(memory_);
    }
    // Frees this object's own block. The copies handed out by GetData belong to whoever received
    // them.
    ~FileDrop() { ::GlobalFree(memory_); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The object lives on the test's stack, so the counts are fixed and don't govern its lifetime;
    // Release must not delete it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // Gives out a fresh copy. With pUnkForRelease null the receiver frees the handle itself, so
    // passing memory_ would free the same block twice.
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
        // GlobalSize may be larger than the size once asked for; the copy is allocated with that
        // size, so the memcpy stays inside both blocks.
        const SIZE_T size = ::GlobalSize(memory_);
        HGLOBAL copy = ::GlobalAlloc(GHND, size);
        std::memcpy(::GlobalLock(copy), ::GlobalLock(memory_), size);
        ::GlobalUnlock(copy);
        ::GlobalUnlock(memory_);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = copy;
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
        // The format must match exactly, but tymed is a set of flags: a caller may offer several
        // media as long as global memory is among them.
        return format->cfFormat == CF_HDROP && (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

private:
    HGLOBAL memory_ = nullptr;
};

// Calls the drop target as OLE would, for one drag that ends in a drop and one that leaves, and
// compares the events that reach the sink.
TEST_F(WebView2Host, FileDropsBecomeTheHostsDragEvents) {
    create();
    IDropTarget* target = view_->drop_target();
    ASSERT_NE(target, nullptr);
    FileDrop files({L"C:\\saves\\one.sav", L"C:\\saves\\two.sav"});

    // OLE passes screen positions, while the events use positions inside the web view. Adding the
    // child's origin makes the expected numbers independent of where the window stands.
    POINT origin{0, 0};
    ::ClientToScreen(view_->host_window(), &origin);
    const POINTL at{origin.x + 30, origin.y + 40};
    // Goes in as the effects the source allows and comes back as the one chosen; copy must survive
    // every step.
    DWORD effect = DROPEFFECT_COPY;
    EXPECT_EQ(target->DragEnter(&files, 0, at, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_EQ(target->DragOver(0, POINTL{at.x + 5, at.y + 5}, &effect), S_OK);
    EXPECT_EQ(target->Drop(&files, 0, POINTL{at.x + 10, at.y + 10}, &effect), S_OK);
    // The second drag starts after a drop, so the target must have returned to its initial state.
    EXPECT_EQ(target->DragEnter(&files, 0, at, &effect), S_OK);
    EXPECT_EQ(target->DragLeave(), S_OK);

    const std::vector<std::string> paths = {"C:\\saves\\one.sav", "C:\\saves\\two.sav"};
    ASSERT_EQ(sink_.drags.size(), 5u);
    struct Expected {
        DragKind kind;
        bool with_paths;
        double x, y;
    };
    // 30,40 is the entry point; the offsets of 5 and 10 give 35,45 and 40,50. Over and Leave carry
    // no paths, and DragLeave receives no position, so its event has 0,0.
    const Expected expected[] = {{DragKind::Enter, true, 30, 40},
                                 {DragKind::Over, false, 35, 45},
                                 {DragKind::Drop, true, 40, 50},
                                 {DragKind::Enter, true, 30, 40},
                                 {DragKind::Leave, false, 0, 0}};
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sink_.drag_labels[i], "main");
        EXPECT_EQ(sink_.drags[i].kind, expected[i].kind);
        EXPECT_EQ(sink_.drags[i].paths, expected[i].with_paths ? paths : std::vector<std::string>{});
        EXPECT_DOUBLE_EQ(sink_.drags[i].x, expected[i].x);
        EXPECT_DOUBLE_EQ(sink_.drags[i].y, expected[i].y);
    }
}

// Checks the conversion behind the environment's Language option over several languages, since a
// startup test sees just the one of the running system.
TEST(WebView2Environment, LanguageOptionIsTheLocaleNameOfTheUiLanguage) {
    struct Case {
        LANGID language;
        const char* expected;
    };
    const Case cases[] = {
        {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), "en-US"},
        {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_UK), "en-GB"},
        {MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), "de-DE"},
        {MAKELANGID(LANG_CZECH, SUBLANG_DEFAULT), "cs-CZ"},
        {MAKELANGID(LANG_PORTUGUESE, SUBLANG_PORTUGUESE_BRAZILIAN), "pt-BR"},
        {MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED), "zh-CN"},
        {MAKELANGID(LANG_FRENCH, SUBLANG_NEUTRAL), "fr"},  // neutral names allowed
        {0x7FFF, ""},                                      // no such language: no name
    };
    // std::hex prints a failing language id in the form in which such ids are usually listed.
    for (const auto& c : cases)
        EXPECT_EQ(win32::narrow(wv2::locale_name_of(c.language)), c.expected) << std::hex << c.language;
}

// Tests the mapping without a web view, including near misses that the wildcard filters would let
// through.
TEST(WebView2Scheme, RuntimeUrlsMapToTheSchemeForm) {
    const std::vector<std::string> schemes = {"velasset", "velbridge"};
    struct Case {
        const char* url;
        const char* scheme;  // null: not the host's
        const char* form;
    };
    // A URL without a path gains "/", and everything after the host is kept as it is. The four
    // null rows each differ from a valid URL in one point: a longer host, a longer scheme name,
    // https, or a port.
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
        // No result is the full answer for a foreign URL. Leaving the round here also keeps the
        // null pointers from being compared as text below.
        if (c.scheme == nullptr) {
            EXPECT_FALSE(form.has_value());
            continue;
        }
        ASSERT_TRUE(form.has_value());
        EXPECT_EQ(form->scheme, c.scheme);
        EXPECT_EQ(form->url, c.form);
    }
}

// The embedded channel object is its .js file, byte for byte.
TEST(WebView2Scripts, ChannelIsTheFileByteForByte) {
    // Opened as binary so that no line-ending conversion hides a difference between file and
    // script.
    std::ifstream in(VELORIA_WEBVIEW2_CHANNEL_JS, std::ios::binary);
    ASSERT_TRUE(in) << VELORIA_WEBVIEW2_CHANNEL_JS;
    std::ostringstream file;
    file << in.rdbuf();
    // Two empty strings would be equal, so an empty file has to fail here.
    ASSERT_FALSE(file.str().empty()) << VELORIA_WEBVIEW2_CHANNEL_JS;
    EXPECT_EQ(wv2::scripts::channel(), file.str());
}

struct NoticeSeen {
    bool found = false;
    std::wstring texts;
};
// Shared by the timer callback, collect_text and the test, all on one thread, so it needs no lock.
NoticeSeen g_notice;

// Appends the text of one child window, cut at 1023 characters. Returning TRUE continues the
// enumeration, so all children of the notice are read.
BOOL CALLBACK collect_text(HWND child, LPARAM) {
    wchar_t text[1024] = {};
    ::GetWindowTextW(child, text, 1024);
    g_notice.texts += text;
    g_notice.texts += L"\n";
    return TRUE;
}

// First checks that the lookup follows the switch both ways, then has the gate show its notice
// while a timer plays the user.
TEST(WebView2Runtime, MissingRuntimeShowsTheNoticeAndFails) {
    standin_set_runtime_missing(1);
    EXPECT_FALSE(wv2::check_runtime_available());
    // The second question must see the change: a result remembered from the first would still say
    // "missing".
    standin_set_runtime_missing(0);
    EXPECT_TRUE(wv2::check_runtime_available());

    g_notice = {};
    // The notice holds up this thread until it is closed, so the test can't press OK after the
    // call. A timer without a window fires inside the notice's own message loop.
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
        HWND dialog = ::FindWindowW(nullptr, L"Error");
        if (dialog == nullptr) return;
        ::KillTimer(nullptr, id);
        // The texts are gathered before the button press, because the children are gone once the
        // notice closes. The press is posted, so the callback returns before the notice handles
        // it.
        g_notice.found = true;
        ::EnumChildWindows(dialog, collect_text, 0);
        ::PostMessageW(dialog, TDM_CLICK_BUTTON, IDOK, 0);
    });
    const auto gate = wv2::runtime_gate(false);
    ::KillTimer(nullptr, timer);
    ASSERT_FALSE(gate.ok());
    EXPECT_EQ(gate.error().message, "Could not find the webview runtime, make sure it is installed");
    ASSERT_TRUE(g_notice.found) << "no notice titled Error";
    const std::string texts = win32::narrow(g_notice.texts);
    // Looks for pieces rather than the whole text, so the layout and the order of the child
    // windows don't matter.
    for (const char* part : {"Could not find the WebView2 Runtime.",
                             "Make sure it is installed or download it from ",
                             "https://developer.microsoft.com/en-us/microsoft-edge/webview2/",
                             "You may have it installed on another user account, but it is not available for this one."})
        EXPECT_NE(texts.find(part), std::string::npos) << part << " in " << texts;

    EXPECT_TRUE(wv2::runtime_gate(true).ok());
}

// A wait inside the host must not swallow the program's end: it gives up with an error and leaves
// the quit message to the outer loop.
TEST(WebView2Wait, AQuitMessageEndsTheWaitAndStaysForTheEventLoop) {
    ::PostQuitMessage(3);
    // The condition is never true, so nothing but the quit message can end this wait.
    const auto waited = wv2::pump_until([] { return false; });
    ASSERT_FALSE(waited.ok());
    EXPECT_EQ(waited.error().message, "the event loop ended while waiting for WebView2");
    MSG message{};
    ASSERT_TRUE(::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    // The exit code must survive the trip, as it becomes the result of the event loop.
    EXPECT_EQ(message.wParam, 3u);

    // With the quit message gone, a wait succeeds again. rounds is 1 on the first check, which is
    // false, and 2 on the second, which is true; WM_NULL wakes the loop and does nothing else.
    int rounds = 0;
    ::PostMessageW(nullptr, WM_NULL, 0, 0);
    EXPECT_TRUE(wv2::pump_until([&] { return ++rounds > 1; }).ok());
}

}  // namespace
