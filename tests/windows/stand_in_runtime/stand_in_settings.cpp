// The web view's settings and its profile.
#include "stand_in_objects.hpp"
#include "stand_in_out_params.hpp"

namespace veloria::standin {

// Both loops seed flags_, and read looks names up with at(), which throws for a missing key. A
// getter for a new flag therefore needs its name in one of these lists, unless write has stored it
// first.
Settings::Settings(bool legacy) : user_agent_(L"Mozilla/5.0 (Windows NT 10.0; Win64; x64) StandIn/145") {
    // The runtime's documented defaults.
    for (const char* on : {"IsScriptEnabled", "IsWebMessageEnabled", "AreDefaultScriptDialogsEnabled",
                           "IsStatusBarEnabled", "AreDevToolsEnabled", "AreDefaultContextMenusEnabled",
                           "AreHostObjectsAllowed", "IsZoomControlEnabled", "IsBuiltInErrorPageEnabled",
                           "AreBrowserAcceleratorKeysEnabled", "IsGeneralAutofillEnabled", "IsPinchZoomEnabled",
                           "IsSwipeNavigationEnabled", "IsReputationCheckingRequired"})
        flags_[on] = TRUE;
    for (const char* off : {"IsPasswordAutosaveEnabled", "IsNonClientRegionSupportEnabled"}) flags_[off] = FALSE;
    // A legacy object offers the settings interfaces only up to ICoreWebView2Settings3, the other
    // kind up to ICoreWebView2Settings9.
    if (legacy)
        offer({iid_of<ICoreWebView2Settings>, iid_of<ICoreWebView2Settings2>, iid_of<ICoreWebView2Settings3>});
    else
        offer({iid_of<ICoreWebView2Settings>, iid_of<ICoreWebView2Settings2>, iid_of<ICoreWebView2Settings3>,
               iid_of<ICoreWebView2Settings4>, iid_of<ICoreWebView2Settings5>, iid_of<ICoreWebView2Settings6>,
               iid_of<ICoreWebView2Settings7>, iid_of<ICoreWebView2Settings8>, iid_of<ICoreWebView2Settings9>});
}
HRESULT Settings::read(const char* name, BOOL* value) { return read_flag(flags_.at(name), value); }
// The journal line is written before the failure check and the store, so even a put that is made
// to fail leaves its trace.
HRESULT Settings::write(const char* name, BOOL value) {
    journal(std::string("Settings.put_") + name, {value != FALSE});
    VELORIA_STANDIN_FAIL_IF_CHOSEN(std::string("Settings.put_") + name);
    // Any non-zero BOOL is stored as TRUE: after a write of 5, read gives back 1.
    flags_[name] = value != FALSE;
    return S_OK;
}
HRESULT Settings::put_UserAgent(LPCWSTR agent) {
    journal("Settings.put_UserAgent", {text(agent)});
    // A null agent is kept as an empty string, because a std::wstring must not be assigned from a
    // null pointer.
    user_agent_ = agent != nullptr ? agent : L"";
    return S_OK;
}

HRESULT Profile::get_PreferredColorScheme(COREWEBVIEW2_PREFERRED_COLOR_SCHEME* scheme) {
    if (scheme == nullptr) return E_POINTER;
    *scheme = scheme_;
    return S_OK;
}
HRESULT Profile::put_PreferredColorScheme(COREWEBVIEW2_PREFERRED_COLOR_SCHEME scheme) {
    journal("Profile.put_PreferredColorScheme", {static_cast<unsigned>(scheme)});
    VELORIA_STANDIN_FAIL_IF_CHOSEN("Profile.put_PreferredColorScheme");
    // DARK is the highest value of the enum, 2, so 3 is refused with E_INVALIDARG. The call is in
    // the journal by then, but scheme_ keeps its earlier value.
    if (scheme > COREWEBVIEW2_PREFERRED_COLOR_SCHEME_DARK) return E_INVALIDARG;
    scheme_ = scheme;
    return S_OK;
}

}  // namespace veloria::standin
