/*
 * Prepares what the browser environment needs and then creates it. The profile folder is made
 * first and passed in by the caller, while the options object is built here from the user's UI
 * language and fixed defaults. Creation is asynchronous: the completion handler stores its result
 * in a shared outcome, and create_environment waits on that outcome before returning. Failures to
 * start, to wait and to complete each end as an error result.
 */
#include "host/windows/webview2/webview2_environment.hpp"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "host/windows/webview2/webview2_error.hpp"
#include "host/windows/webview2/webview2_loader.hpp"
#include "host/windows/webview2/webview2_wait.hpp"
#include "host/windows/win32/wide_text.hpp"
#include "host/windows/win32/win32_error.hpp"

namespace veloria::host::wv2 {

// An unavailable known folder is not an error: the result is then a success holding no path, which
// create_environment accepts and passes on as an empty folder text.
Result<std::optional<std::wstring>> prepare_profile_folder(std::string_view identifier) {
    CoTaskMemString known;
    const HRESULT hr = ::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, known.put());
    std::wstring base = SUCCEEDED(hr) && known.text != nullptr ? std::wstring(known.text) : std::wstring();
    if (FAILED(hr) || base.empty()) return std::optional<std::wstring>{};

    // The separator is added only when missing, so "C:\Data" and "C:\Data\" both lead to
    // "C:\Data\name".
    if (base.back() != L'\\' && base.back() != L'/') base += L'\\';
    const std::wstring folder = base + win32::widen(identifier);
    if (::GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) {
        // The shell's call makes every missing parent too; std::filesystem
        // would do the same but links in the stream and locale libraries.
        const int status = ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
        // The folder can appear between the query above and this call, so "already exists" counts
        // as success.
        if (status != ERROR_SUCCESS && status != ERROR_ALREADY_EXISTS)
            return make_error("failed to create the profile folder " + win32::narrow(folder) + ": " +
                              win32::system_message(static_cast<DWORD>(status)));
    }
    return std::optional<std::wstring>{folder};
}

std::wstring user_ui_language() { return locale_name_of(::GetUserDefaultUILanguage()); }

// The buffer has the system's maximum locale name length, terminator included. A zero return means
// no name was found, and the result is empty.
std::wstring locale_name_of(LANGID language) {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    // SORT_DEFAULT is zero, so the LCID has the same number as the language identifier: 0x0407
    // stays 0x0407.
    const LCID lcid = MAKELCID(language, SORT_DEFAULT);
    if (::LCIDToLocaleName(lcid, name, LOCALE_NAME_MAX_LENGTH, LOCALE_ALLOW_NEUTRAL_NAMES) == 0) return {};
    return name;
}

namespace {

// One object behind all eight options interfaces; the later versions each
// derive from IUnknown, so the runtime reaches them by QueryInterface.
class EnvironmentOptions final
    : public ComObject<ICoreWebView2EnvironmentOptions, ICoreWebView2EnvironmentOptions2,
                       ICoreWebView2EnvironmentOptions3, ICoreWebView2EnvironmentOptions4,
                       ICoreWebView2EnvironmentOptions5, ICoreWebView2EnvironmentOptions6,
                       ICoreWebView2EnvironmentOptions7, ICoreWebView2EnvironmentOptions8> {
public:
    // Only the language varies between instances; the other settings start from the member
    // defaults below and change only through the put methods.
    explicit EnvironmentOptions(std::wstring language) : language_(std::move(language)) {}

    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
        return copy_to_caller(arguments_, value);
    }
    HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
        return store(arguments_, value);
    }
    HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return copy_to_caller(language_, value); }
    HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override { return store(language_, value); }
    HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
        return copy_to_caller(target_version_, value);
    }
    HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
        return store(target_version_, value);
    }
    HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* value) override {
        return read(single_sign_on_, value);
    }
    HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL value) override {
        single_sign_on_ = value;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ExclusiveUserDataFolderAccess(BOOL* value) override {
        return read(exclusive_folder_, value);
    }
    HRESULT STDMETHODCALLTYPE put_ExclusiveUserDataFolderAccess(BOOL value) override {
        exclusive_folder_ = value;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_IsCustomCrashReportingEnabled(BOOL* value) override {
        return read(crash_reporting_, value);
    }
    HRESULT STDMETHODCALLTYPE put_IsCustomCrashReportingEnabled(BOOL value) override {
        crash_reporting_ = value;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCustomSchemeRegistrations(
        UINT32* count, ICoreWebView2CustomSchemeRegistration*** schemes) override {
        // Both pointers are checked before either is written, so a failed call leaves the caller's
        // variables untouched.
        if (count == nullptr || schemes == nullptr) return E_POINTER;
        *count = 0;  // the host schemes travel as http://<scheme>.localhost
        *schemes = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetCustomSchemeRegistrations(UINT32, ICoreWebView2CustomSchemeRegistration**) override {
        // Registrations are refused because the getter above reports none; accepting them would
        // make the two disagree.
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_EnableTrackingPrevention(BOOL* value) override {
        return read(tracking_prevention_, value);
    }
    HRESULT STDMETHODCALLTYPE put_EnableTrackingPrevention(BOOL value) override {
        tracking_prevention_ = value;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_AreBrowserExtensionsEnabled(BOOL* value) override {
        return read(extensions_, value);
    }
    HRESULT STDMETHODCALLTYPE put_AreBrowserExtensionsEnabled(BOOL value) override {
        extensions_ = value;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ChannelSearchKind(COREWEBVIEW2_CHANNEL_SEARCH_KIND* value) override {
        return read(search_kind_, value);
    }
    HRESULT STDMETHODCALLTYPE put_ChannelSearchKind(COREWEBVIEW2_CHANNEL_SEARCH_KIND value) override {
        search_kind_ = value;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ReleaseChannels(COREWEBVIEW2_RELEASE_CHANNELS* value) override {
        return read(channels_, value);
    }
    HRESULT STDMETHODCALLTYPE put_ReleaseChannels(COREWEBVIEW2_RELEASE_CHANNELS value) override {
        channels_ = value;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ScrollBarStyle(COREWEBVIEW2_SCROLLBAR_STYLE* value) override {
        return read(scrollbar_, value);
    }
    HRESULT STDMETHODCALLTYPE put_ScrollBarStyle(COREWEBVIEW2_SCROLLBAR_STYLE value) override {
        scrollbar_ = value;
        return S_OK;
    }

private:
    // Copies the text, so the caller's buffer need not outlive the call. A null pointer is stored
    // as empty text, since a wstring cannot be built from null.
    static HRESULT store(std::wstring& field, LPCWSTR value) {
        field = value != nullptr ? value : L"";
        return S_OK;
    }
    // Shared by the getters of plain values: BOOL and the enums are returned by copy, and a null
    // output pointer gives E_POINTER. Strings go through copy_to_caller instead.
    template <class T>
    static HRESULT read(T field, T* out) {
        if (out == nullptr) return E_POINTER;
        *out = field;
        return S_OK;
    }

    // From here on are the values the getters answer with until a put method replaces them.
    std::wstring arguments_ = kBrowserArguments;
    std::wstring language_;
    std::wstring target_version_ = kTargetBrowserVersion;
    BOOL single_sign_on_ = FALSE;
    BOOL exclusive_folder_ = FALSE;
    BOOL crash_reporting_ = FALSE;
    BOOL tracking_prevention_ = TRUE;
    BOOL extensions_ = FALSE;
    COREWEBVIEW2_CHANNEL_SEARCH_KIND search_kind_ = COREWEBVIEW2_CHANNEL_SEARCH_KIND_MOST_STABLE;
    // Each channel is one bit, and the combined bits are cast back to the enum type that the
    // getter and setter use.
    COREWEBVIEW2_RELEASE_CHANNELS channels_ = static_cast<COREWEBVIEW2_RELEASE_CHANNELS>(
        COREWEBVIEW2_RELEASE_CHANNELS_STABLE | COREWEBVIEW2_RELEASE_CHANNELS_BETA |
        COREWEBVIEW2_RELEASE_CHANNELS_DEV | COREWEBVIEW2_RELEASE_CHANNELS_CANARY);
    COREWEBVIEW2_SCROLLBAR_STYLE scrollbar_ = COREWEBVIEW2_SCROLLBAR_STYLE_DEFAULT;
};

}  // namespace

ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options(std::wstring language) {
    return make_com_object<EnvironmentOptions>(std::move(language));
}

// Returns the environment only when the call started, the wait ended normally, the completion code
// was a success and the pointer is not null. The checks run in that order because each later one
// relies on the earlier ones.
Result<ComPtr<ICoreWebView2Environment>> create_environment(const std::optional<std::wstring>& profile_folder) {
    // The outcome is shared with the handler, so a completion that arrives after a failed wait
    // still writes to live memory instead of a dead stack frame.
    auto outcome = std::make_shared<Completion<ComPtr<ICoreWebView2Environment>>>();
    auto handler = make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        [outcome](HRESULT code, ICoreWebView2Environment* environment) {
            // The runtime lends the pointer only for the duration of the callback, so a reference
            // must be held for the value to outlive it.
            outcome->finish(code, ComPtr<ICoreWebView2Environment>::retain(environment));
            return S_OK;
        });
    const std::wstring folder = profile_folder.value_or(L"");
    // This local reference keeps the options alive through both the call and the wait.
    auto options = make_environment_options(user_ui_language());
    const HRESULT started =
        CreateCoreWebView2EnvironmentWithOptions(nullptr, folder.c_str(), options.get(), handler.get());
    // A call that failed to start may never invoke the handler, so waiting for it could hang.
    if (FAILED(started)) return webview2_error(started);
    if (auto waited = wait_for(outcome); !waited) return waited.error();
    if (FAILED(outcome->code)) return webview2_error(outcome->code);
    // A success code with no object would otherwise hand the caller a null environment.
    if (!outcome->value) return webview2_error(E_POINTER);
    return outcome->value;
}

}  // namespace veloria::host::wv2
