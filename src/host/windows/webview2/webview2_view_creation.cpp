// The web view's creation: fifteen steps in a fixed order, each failure
// ending it with "failed to create webview: ...".
#include "host/windows/webview2/webview2_view.hpp"

#include <memory>
#include <utility>

#include "host/windows/webview2/webview2_environment.hpp"
#include "host/windows/webview2/webview2_error.hpp"
#include "host/windows/webview2/webview2_runtime.hpp"
#include "host/windows/webview2/webview2_scripts.hpp"
#include "host/windows/webview2/webview2_view_state.hpp"
#include "host/windows/webview2/webview2_wait.hpp"
#include "host/windows/win32/window_theme.hpp"

namespace veloria::host::wv2 {
namespace {

constexpr UINT_PTR kSubclassId = 0x7665;  // one subclass of ours per window

Result<void> register_host_class() {
    WNDCLASSEXW host_class{};
    host_class.cbSize = sizeof host_class;
    host_class.style = CS_HREDRAW | CS_VREDRAW;
    host_class.lpfnWndProc = ::DefWindowProcW;
    host_class.hInstance = ::GetModuleHandleW(nullptr);
    host_class.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    host_class.lpszClassName = kHostWindowClass;
    if (::RegisterClassExW(&host_class) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return failed(HRESULT_FROM_WIN32(::GetLastError()));
    return {};
}

Result<void> create_controller(const StatePtr& state) {
    auto outcome = std::make_shared<Completion<ComPtr<ICoreWebView2Controller>>>();
    auto handler = make_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        [outcome](HRESULT code, ICoreWebView2Controller* controller) {
            outcome->finish(code, ComPtr<ICoreWebView2Controller>::retain(controller));
            return S_OK;
        });
    if (auto environment10 = state->environment.query<ICoreWebView2Environment10>()) {
        ComPtr<ICoreWebView2ControllerOptions> options;
        VELORIA_WV2_TRY(environment10->CreateCoreWebView2ControllerOptions(options.put()));
        VELORIA_WV2_TRY(options->put_IsInPrivateModeEnabled(FALSE));
        VELORIA_WV2_TRY(environment10->CreateCoreWebView2ControllerWithOptions(state->child, options.get(),
                                                                               handler.get()));
    } else {
        VELORIA_WV2_TRY(state->environment->CreateCoreWebView2Controller(state->child, handler.get()));
    }
    if (auto waited = wait_for(outcome); !waited) return creation_error(waited.error());
    VELORIA_WV2_TRY(outcome->code);
    if (!outcome->value) return failed(E_POINTER);
    state->controller = outcome->value;
    VELORIA_WV2_TRY(state->controller->get_CoreWebView2(state->webview.put()));
    if (!state->webview) return failed(E_POINTER);
    return {};
}

Result<void> apply_settings(const StatePtr& state) {
    ComPtr<ICoreWebView2Settings> settings;
    VELORIA_WV2_TRY(state->webview->get_Settings(settings.put()));
    if (!settings) return failed(E_POINTER);
    VELORIA_WV2_TRY(settings->put_IsStatusBarEnabled(FALSE));
    VELORIA_WV2_TRY(settings->put_AreDefaultContextMenusEnabled(TRUE));
    VELORIA_WV2_TRY(settings->put_IsZoomControlEnabled(FALSE));
    VELORIA_WV2_TRY(settings->put_AreDevToolsEnabled(VELORIA_WV2_DEVELOPER_TOOLS));
    VELORIA_WV2_TRY(settings->put_IsScriptEnabled(TRUE));
    // The user agent stays the runtime's; browser accelerator keys keep their default.
    if (auto settings4 = settings.query<ICoreWebView2Settings4>())
        VELORIA_WV2_TRY(settings4->put_IsGeneralAutofillEnabled(TRUE));
    if (auto settings5 = settings.query<ICoreWebView2Settings5>())
        VELORIA_WV2_TRY(settings5->put_IsPinchZoomEnabled(FALSE));
    if (auto settings6 = settings.query<ICoreWebView2Settings6>())
        VELORIA_WV2_TRY(settings6->put_IsSwipeNavigationEnabled(FALSE));
    if (auto settings9 = settings.query<ICoreWebView2Settings9>())
        VELORIA_WV2_TRY(settings9->put_IsNonClientRegionSupportEnabled(TRUE));
    return {};
}

Result<void> take_over_drops(const StatePtr& state) {
    // Outside drops stay on: the runtime's own drop target on its windows
    // is what hands the page's drop script the files whose paths it then
    // forwards (postMessageWithAdditionalObjects); with them off it refuses
    // every file. The script keeps the drops from the page.
    if (auto controller4 = state->controller.query<ICoreWebView2Controller4>())
        VELORIA_WV2_TRY(controller4->put_AllowExternalDrop(TRUE));
    return {};
}

}  // namespace

Result<void> start_runtime(const StatePtr& state, bool navigate) {
    // 3. The environment.
    auto environment = create_environment(state->profile_folder);
    if (!environment) return creation_error(environment.error());
    state->environment = std::move(environment.value());

    // 4. The controller and its web view.
    VELORIA_WV2_TRY_RESULT(create_controller(state));

    // 5. The colour scheme, where the runtime has profiles.
    if (auto webview13 = state->webview.query<ICoreWebView2_13>()) {
        ComPtr<ICoreWebView2Profile> profile;
        VELORIA_WV2_TRY(webview13->get_Profile(profile.put()));
        if (profile)
            VELORIA_WV2_TRY(profile->put_PreferredColorScheme(win32::window_theme_is_dark()
                                                                  ? COREWEBVIEW2_PREFERRED_COLOR_SCHEME_DARK
                                                                  : COREWEBVIEW2_PREFERRED_COLOR_SCHEME_LIGHT));
    }

    // 6. Settings, in order.
    VELORIA_WV2_TRY_RESULT(apply_settings(state));

    // 7 to 10. Close request, navigation check, new windows, downloads.
    VELORIA_WV2_TRY_RESULT(register_page_requests(state));

    // 11. Bridge channel and host schemes.
    VELORIA_WV2_TRY_RESULT(register_channel_and_schemes(state));

    // 12. Document-start scripts, one at a time, and this backend's drop script.
    VELORIA_WV2_TRY_RESULT(register_scripts(state, state->scripts));
    VELORIA_WV2_TRY_RESULT(register_scripts(state, {DocumentScript{std::string(scripts::drop()), false, {}}}));

    // 13. The page.
    if (navigate) VELORIA_WV2_TRY(state->webview->Navigate(win32::widen(state->url).c_str()));
    return {};
}

Result<void> show_runtime(const StatePtr& state) {
    // 14. Show the view (unless the window is minimised) and give it the focus.
    VELORIA_WV2_TRY(state->controller->put_IsVisible(state->window_shown && !state->minimized ? TRUE : FALSE));
    VELORIA_WV2_TRY(state->controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC));

    // 15. Dropped files, then the final size.
    VELORIA_WV2_TRY_RESULT(take_over_drops(state));
    RECT child_client{};
    ::GetClientRect(state->child, &child_client);
    VELORIA_WV2_TRY(state->controller->put_Bounds(child_client));
    return {};
}

Result<std::unique_ptr<WebView2View>> create_webview2_view(const WebViewSetup& setup, HostSink& sink) {
    auto state = std::make_shared<WebView2View::State>();
    state->sink = &sink;
    state->label = setup.label;
    state->url = setup.url;
    state->scripts = setup.scripts;
    state->schemes = setup.schemes;
    state->profile_folder = setup.profile_folder;
    state->navigation_check = setup.navigation_check;
    state->menu_key = setup.menu_key;
    state->unresponsive = setup.unresponsive;
    if (!state->unresponsive.ask) state->unresponsive.ask = ask_about_unresponsive_page;
    state->window = setup.window;

    // 1. A single-threaded apartment on the event-loop thread.
    state->apartment.emplace(COINIT_APARTMENTTHREADED);
    VELORIA_WV2_TRY(state->apartment->result());

    // 2. The host child window, filling the game window's client area.
    VELORIA_WV2_TRY_RESULT(register_host_class());
    RECT client{};
    ::GetClientRect(setup.window, &client);
    state->child = ::CreateWindowExW(0, kHostWindowClass, L"", WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0,
                                     client.right - client.left, client.bottom - client.top, setup.window,
                                     nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (state->child == nullptr) return failed(HRESULT_FROM_WIN32(::GetLastError()));
    ::SetWindowPos(state->child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    // 3 to 13. The runtime's part, up to the page's navigation.
    VELORIA_WV2_TRY_RESULT(start_runtime(state, true));

    // 14. Follow the game window; 14 and 15: show the view, take over drops.
    if (!state->subclass.install(setup.window, &WebView2View::State::subclass_proc, kSubclassId,
                                 reinterpret_cast<DWORD_PTR>(state.get())))
        return failed(E_FAIL);
    VELORIA_WV2_TRY_RESULT(show_runtime(state));

    return std::make_unique<WebView2View>(std::move(state));
}

win32::WebViewFactory webview2_factory(bool runtime_available, std::string identifier) {
    return [runtime_available, identifier = std::move(identifier)](
               const win32::AttachmentContext& context) -> Result<std::unique_ptr<win32::WebViewAttachment>> {
        auto folder = prepare_profile_folder(identifier);
        if (!folder) return folder.error();
        if (auto gate = runtime_gate(runtime_available); !gate) return gate.error();
        WebViewSetup setup;
        setup.window = context.window;
        setup.label = context.plan.label;
        setup.url = context.plan.url;
        setup.scripts = context.plan.scripts;
        setup.schemes = context.plan.schemes;
        setup.menu_key = context.menu_key;
        setup.profile_folder = std::move(folder.value());
        auto view = create_webview2_view(setup, context.sink);
        if (!view) return view.error();
        return std::unique_ptr<win32::WebViewAttachment>(std::move(view.value()));
    };
}

}  // namespace veloria::host::wv2
