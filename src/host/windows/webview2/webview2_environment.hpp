// The process-wide side of the browser: profile folder, language, browser
// arguments, environment options and the environment itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/windows/webview2/webview2_com.hpp"
#include "support/result.hpp"

namespace veloria::host::wv2 {

inline constexpr const wchar_t* kBrowserArguments =
    L"--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
    L"--autoplay-policy=no-user-gesture-required";
inline constexpr const wchar_t* kTargetBrowserVersion = L"145.0.3800.47";

// The local application-data known folder joined with `identifier`, created
// with its missing parents when it cannot be queried. None when the known
// folder itself is unavailable; an error when creating the folder fails.
Result<std::optional<std::wstring>> prepare_profile_folder(std::string_view identifier);

// The locale name of the user's default UI language ("en-US"), neutral names
// allowed; empty when Windows has none.
std::wstring user_ui_language();
// The same for a given language identifier (0x0407: "de-DE", 0x0009: "en").
std::wstring locale_name_of(LANGID language);

// The options object handed to the runtime, answering every options
// interface it asks for with the client's values.
ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options(std::wstring language);

// Creates the environment with the installed runtime and the profile folder
// (an empty text when none), waiting for the completion.
Result<ComPtr<ICoreWebView2Environment>> create_environment(const std::optional<std::wstring>& profile_folder);

}  // namespace veloria::host::wv2
