// Creating the web view: what the host asks of the runtime and in which
// order, older runtimes, each failing step, and the environment's options.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/windows/webview2/webview2_environment.hpp"
#include "host/windows/webview2/webview2_scripts.hpp"
#include "host/windows/webview2/webview2_view.hpp"
#include "host/windows/win32/wide_text.hpp"
#include "stand_in_control.h"
#include "webview2_host_fixture.hpp"

namespace {

using namespace veloria::testing::webview2_host;

// The list is a selection: other calls may come between its steps, as long as the listed ones keep
// their order.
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
    std::size_t previous = 0;
    for (const auto& step : steps) {
        const std::size_t at = position_of(lines, step);
        // Stops at an absent step, since its position would be the largest number and put every
        // later step out of order.
        ASSERT_NE(at, std::string::npos) << step << " missing";
        EXPECT_GE(at, previous) << step << " out of order";
        previous = at;
    }

    // Environment: no browser folder, the created profile folder, every option.
    const auto& environment = lines[position_of(lines, "CreateCoreWebView2EnvironmentWithOptions")].args;
    EXPECT_TRUE(environment[0].is_null());
    EXPECT_EQ(environment[1]["path"], win32::narrow(local_app_data()) + "\\" + kTestIdentifier);
    // Recorded when the runtime was called, so the host must have created the folder before asking
    // for the environment.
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
    // The journal holds window handles as numbers, so both sides are compared as integers.
    EXPECT_EQ(controller["window"].get<std::uintptr_t>(), reinterpret_cast<std::uintptr_t>(view_->host_window()));
    EXPECT_EQ(controller["parent"].get<std::uintptr_t>(), reinterpret_cast<std::uintptr_t>(window_));
    EXPECT_EQ(controller["inPrivate"], false);
    EXPECT_EQ(controller["profileName"], "");
    RECT client{};
    ::GetClientRect(window_, &client);
    // The child window must already fill the game window's client area when the controller is
    // created in it.
    EXPECT_EQ(controller["client"], json::array({client.right, client.bottom}));

    // The settings with their values, in order; the user agent and the
    // accelerator keys are left alone.
    std::vector<std::pair<std::string, bool>> settings;
    // Collects the setters in call order with their values. Comparing the whole list means that an
    // extra setting fails the test just as an absent one does.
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
    // Must stop here on another count, because the fourth script is read by index next.
    ASSERT_EQ(scripts.size(), 4u);
    EXPECT_EQ(scripts[3], std::string(wv2::scripts::drop())) << "the backend's drop script comes last";
    // Takes the backend's own script off, leaving the three that came with the setup, in their
    // given order.
    scripts.pop_back();
    EXPECT_EQ(scripts, (std::vector<std::string>{kChannelScript, "window.__second = 2;", "window.__third = 3;"}));

    // Both filters, all contexts, all request sources.
    std::vector<json> filters;
    // The shorter name also finds the longer call ending in WithRequestSourceKinds, the one this
    // runtime should get; the third argument below shows it.
    for (const auto& line : calls_named("WebView.AddWebResourceRequestedFilter")) filters.push_back(line.args);
    EXPECT_EQ(filters, (std::vector<json>{json::array({"http://velasset.*", 0, 0xFFFFFFFFu}),
                                          json::array({"http://velbridge.*", 0, 0xFFFFFFFFu})}));

    const auto navigations = calls_named("WebView.Navigate");
    ASSERT_EQ(navigations.size(), 1u);
    EXPECT_EQ(navigations[0].args[0], kGamePage);

    // Outside drops stay on: the runtime's target hands the files to our drop script.
    EXPECT_EQ(lines[position_of(lines, "Controller.put_AllowExternalDrop")].args[0], true);
    RECT child{};
    ::GetClientRect(view_->host_window(), &child);
    // Takes the last call, since the bounds may be set more than once and the final ones count.
    EXPECT_EQ(calls_named("Controller.put_Bounds").back().args,
              json::array({0, 0, child.right, child.bottom}));
}

TEST_F(WebView2Host, OlderRuntimeSkipsNewerStepsAndUsesTheOlderFilter) {
    // Set before create(), because the host finds out what the runtime supports while it builds
    // the view.
    standin_set_legacy(1);
    create();
    const auto lines = journal();
    // With no controller options to fill in, the host must fall back to the plain controller call.
    EXPECT_NE(position_of(lines, "Environment.CreateCoreWebView2Controller"), std::string::npos);
    EXPECT_EQ(position_of(lines, "Environment.CreateCoreWebView2ControllerOptions"), std::string::npos);
    EXPECT_EQ(position_of(lines, "Profile.put_PreferredColorScheme"), std::string::npos);
    EXPECT_EQ(position_of(lines, "Controller.put_AllowExternalDrop"), std::string::npos);
    // Five of the nine settings of a normal start are left; the other four belong to newer
    // settings interfaces and are skipped without failing the creation.
    EXPECT_EQ(calls_named("Settings.").size(), 5u);
    std::vector<json> filters;
    for (const auto& line : calls_named("WebView.AddWebResourceRequestedFilter")) {
        // The search matches by the start of the name, so the exact name is checked to rule out
        // the newer call.
        EXPECT_EQ(line.call, "WebView.AddWebResourceRequestedFilter");
        filters.push_back(line.args);
    }
    // Two arguments instead of three: the older call has no place for request source kinds.
    EXPECT_EQ(filters, (std::vector<json>{json::array({"http://velasset.*", 0}),
                                          json::array({"http://velbridge.*", 0})}));
    EXPECT_EQ(calls_named("WebView.Navigate").size(), 1u);
}

// Makes one runtime call fail per row and expects three things: an error that starts with that
// call's code, no window or controller left open, and no navigation after an earlier failure.
TEST_F(WebView2Host, EachFailingCreationStepEndsCreationWithItsCode) {
    struct Case {
        const char* call;
        HRESULT code;
        // False makes the call itself return the code. True lets the call be accepted and passes
        // the code to its completion handler, a separate path in the host; three calls are
        // therefore listed twice.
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
        // The rows share one runtime and one game window, so the previous row's failure and
        // journal must go first, or this row would stop at the wrong step.
        standin_clear_failures();
        standin_clear_journal();
        standin_fail_call(c.call, c.code, c.in_completion ? 1 : 0);
        auto view = wv2::create_webview2_view(setup(), sink_);
        // Handles messages still in the queue, so that clean-up which arrives late is done before
        // the checks.
        pump_pending();
        ASSERT_FALSE(view.ok());
        // Room for "0x", eight hex digits and the terminator. HRESULT is signed, hence the cast
        // below; E_FAIL, for example, becomes 0x80004005.
        char code[16];
        std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(c.code));
        // Only the start is compared, so further text may follow the code.
        EXPECT_EQ(view.error().message.rfind(std::string("failed to create webview: WebView2 error: ") + code, 0), 0u)
            << view.error().message;

        // Nothing is left behind: no host child window, no open controller,
        // and no page once a step before the navigation failed.
        EXPECT_EQ(::FindWindowExW(window_, nullptr, wv2::kHostWindowClass, nullptr), nullptr);
        const auto lines = journal();
        // True when the failing step comes after the controller was made. A failure in
        // WebView.get_Profile gives true and needs a Close; one in the controller's own creation,
        // refused at once or in its completion, gives false, as there is nothing to close.
        const bool controller_made = std::string(c.call).rfind("CreateCoreWebView2", 0) != 0 &&
                                     std::string(c.call).rfind("Environment.", 0) != 0 &&
                                     std::string(c.call) != "ControllerOptions.put_IsInPrivateModeEnabled";
        EXPECT_EQ(position_of(lines, "Controller.Close") != std::string::npos, controller_made);
        const std::size_t navigate = position_of(lines, "WebView.Navigate");
        // Navigation comes before put_IsVisible. If put_IsVisible was not reached, the failure
        // came at or before the navigation, so no Navigate may be found. The row that refuses
        // Navigate itself is exempt, because there the call was made.
        if (position_of(lines, "Controller.put_IsVisible") == std::string::npos &&
            std::string(c.call) != "WebView.Navigate")
            EXPECT_EQ(navigate, std::string::npos);
    }
}

// Works on the current user's registry, so the value found at the start is saved to be put back at
// the end.
TEST_F(WebView2Host, ColourSchemeFollowsTheAppThemeInTheRegistry) {
    constexpr const wchar_t* kPersonalize = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
    DWORD previous = 0;
    DWORD size = sizeof previous;
    // False when there is no such value and also when it is not a DWORD, because the flag
    // restricts the type.
    const bool had_value = ::RegGetValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme", RRF_RT_REG_DWORD,
                                          nullptr, &previous, &size) == ERROR_SUCCESS;
    struct Case {
        // An empty optional stands for a registry without the value, which must give the light
        // scheme, the same as 1.
        std::optional<DWORD> apps_use_light_theme;
        unsigned scheme;
    };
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
        // The earlier view goes before the journal is cleared, so its closing calls are not mixed
        // with the new view's. The registry is already written by now, as the scheme is set during
        // creation.
        view_.reset();
        standin_clear_journal();
        create();
        const auto scheme = calls_named("Profile.put_PreferredColorScheme");
        // Exactly one call is expected, and it must be there before its arguments are read.
        ASSERT_EQ(scheme.size(), 1u);
        EXPECT_EQ(scheme[0].args, json::array({c.scheme}));
    }
    // Puts back the saved number, or removes the value if there was none, so that later tests see
    // the user's own setting.
    if (had_value)
        ::RegSetKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme", REG_DWORD, &previous, sizeof previous);
    else
        ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme");
}

// Covers the three kinds of result: a full locale name, a bare language name for a neutral id, and
// an empty string for an id that Windows does not know.
TEST(WebView2Environment, LanguageOptionIsTheLocaleNameOfTheUiLanguage) {
    struct Case {
        LANGID language;
        const char* expected;
    };
    // A language id holds the sublanguage above the ten bits of the primary language: US English
    // is 1 shifted by 10, plus 9, which is 0x409. A failure prints the id in hex for that reason.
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
    for (const auto& c : cases)
        EXPECT_EQ(win32::narrow(wv2::locale_name_of(c.language)), c.expected) << std::hex << c.language;
}

}  // namespace
