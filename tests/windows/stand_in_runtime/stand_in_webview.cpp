// The web view: navigations, scripts and the web-resource filters.
#include "stand_in_objects.hpp"
#include "stand_in_out_params.hpp"

#include <cwctype>

namespace veloria::standin {

// The legacy choice is passed on to the settings object, so the view and its settings are limited
// together: the view stops at ICoreWebView2_12 where the other kind goes on to ICoreWebView2_22.
WebView::WebView(bool legacy) : settings_(make_com_object<Settings>(legacy)), profile_(make_com_object<Profile>()) {
    if (legacy)
        offer({iid_of<ICoreWebView2>, iid_of<ICoreWebView2_2>, iid_of<ICoreWebView2_3>, iid_of<ICoreWebView2_4>,
               iid_of<ICoreWebView2_5>, iid_of<ICoreWebView2_6>, iid_of<ICoreWebView2_7>, iid_of<ICoreWebView2_8>,
               iid_of<ICoreWebView2_9>, iid_of<ICoreWebView2_10>, iid_of<ICoreWebView2_11>,
               iid_of<ICoreWebView2_12>});
    else
        offer({iid_of<ICoreWebView2>,    iid_of<ICoreWebView2_2>,  iid_of<ICoreWebView2_3>,
               iid_of<ICoreWebView2_4>,  iid_of<ICoreWebView2_5>,  iid_of<ICoreWebView2_6>,
               iid_of<ICoreWebView2_7>,  iid_of<ICoreWebView2_8>,  iid_of<ICoreWebView2_9>,
               iid_of<ICoreWebView2_10>, iid_of<ICoreWebView2_11>, iid_of<ICoreWebView2_12>,
               iid_of<ICoreWebView2_13>, iid_of<ICoreWebView2_14>, iid_of<ICoreWebView2_15>,
               iid_of<ICoreWebView2_16>, iid_of<ICoreWebView2_17>, iid_of<ICoreWebView2_18>,
               iid_of<ICoreWebView2_19>, iid_of<ICoreWebView2_20>, iid_of<ICoreWebView2_21>,
               iid_of<ICoreWebView2_22>});
}

HRESULT WebView::get_Settings(ICoreWebView2Settings** settings) {
    journal("WebView.get_Settings");
    // The order decides what a closed view answers: the call is journalled, a chosen failure takes
    // precedence, and only then does kClosedError apply.
    VELORIA_STANDIN_FAIL_IF_CHOSEN("WebView.get_Settings");
    if (closed_) return kClosedError;
    return hand_out(settings_, settings);
}

HRESULT WebView::get_Profile(ICoreWebView2Profile** profile) {
    journal("WebView.get_Profile");
    VELORIA_STANDIN_FAIL_IF_CHOSEN("WebView.get_Profile");
    if (closed_) return kClosedError;
    return hand_out(profile_, profile);
}

HRESULT WebView::get_Source(LPWSTR* uri) {
    // This getter writes no journal line of its own while the view is open.
    if (closed_) return refuse_closed("WebView.get_Source");
    return copy_to_caller(source_, uri);
}

void WebView::close_down() {
    // Set before the lists are emptied, so methods that test it refuse from here on. Tasks already
    // posted are not withdrawn, but a queued navigation no longer reaches the handlers cleared
    // below.
    closed_ = true;
    // "event handlers stop running": the runtime lets go of them.
    NavigationStarting_.clear();
    NewWindowRequested_.clear();
    WebMessageReceived_.clear();
    WebResourceRequested_.clear();
    WindowCloseRequested_.clear();
    DownloadStarting_.clear();
    FrameCreated_.clear();
    NavigationCompleted_.clear();
    ProcessFailed_.clear();
    ContentLoading_.clear();
    // The frames are closed along with the view. Their Destroyed handlers are dropped here, not
    // raised.
    for (auto& [id, frame] : current_frames()) {
        frame->closed_ = true;
        frame->Destroyed_.clear();
        frame->ContentLoading_.clear();
        frame->WebMessageReceived_.clear();
        frame->FrameCreated_.clear();
    }
}

// Returns true when a NavigationStarting handler cancelled. The source then stays as it was and
// ContentLoading is not raised, but the navigation id is used up all the same.
bool WebView::start_navigation(const std::wstring& uri, bool error_page) {
    const std::uint64_t id = next_navigation_++;
    auto args = make_com_object<NavigationStartingArgs>(uri, id);
    NavigationStarting_.raise<ICoreWebView2NavigationStartingEventHandler>(static_cast<ICoreWebView2*>(this),
                                                                           static_cast<ICoreWebView2NavigationStartingEventArgs*>(args.get()));
    // Read only after the raise, since the handlers set the cancel flag on this same args object.
    if (args->cancel_) return true;
    source_ = uri;
    // ContentLoading comes for the error page too, marked as one
    // (ICoreWebView2ContentLoadingEventArgs::IsErrorPage).
    auto loading = make_com_object<ContentLoadingArgs>(error_page, id);
    ContentLoading_.raise<ICoreWebView2ContentLoadingEventHandler>(
        static_cast<ICoreWebView2*>(this), static_cast<ICoreWebView2ContentLoadingEventArgs*>(loading.get()));
    return false;
}

HRESULT WebView::Navigate(LPCWSTR uri) {
    journal("WebView.Navigate", {text(uri)});
    VELORIA_STANDIN_FAIL_IF_CHOSEN("WebView.Navigate");
    if (closed_) return kClosedError;
    // Bad input is refused at once, without posting a task, so no navigation event follows.
    if (uri == nullptr || *uri == L'\0') return E_INVALIDARG;
    // The task runs after this call has returned, so it holds a reference to keep the view alive
    // until then. The address is copied because the caller's pointer need not outlive the call.
    ComPtr<WebView> self = ComPtr<WebView>::retain(this);
    std::wstring target = uri;
    post([self, target] { self->start_navigation(target); });
    return S_OK;
}

HRESULT WebView::NavigateToString(LPCWSTR html) {
    journal("WebView.NavigateToString", {text(html)});
    if (closed_) return kClosedError;
    if (html == nullptr) return E_INVALIDARG;
    ComPtr<WebView> self = ComPtr<WebView>::retain(this);
    // The markup goes no further than the journal; what handlers see is a navigation to
    // about:blank.
    post([self] { self->start_navigation(L"about:blank"); });
    return S_OK;
}

HRESULT WebView::Reload() {
    journal("WebView.Reload");
    // Reloading starts no navigation: no event is raised and no id is used.
    return closed_ ? kClosedError : S_OK;
}

int WebView::complete_navigation(BOOL success, COREWEBVIEW2_WEB_ERROR_STATUS status, int http_status) {
    // Reports the id handed out last: with next_navigation_ at 4 the completed navigation is 3. It
    // must therefore be called before another navigation starts, or the result is booked to the
    // newer one.
    auto args = make_com_object<NavigationCompletedArgs>(success, status, next_navigation_ - 1, http_status);
    return NavigationCompleted_.raise<ICoreWebView2NavigationCompletedEventHandler>(
        static_cast<ICoreWebView2*>(this), static_cast<ICoreWebView2NavigationCompletedEventArgs*>(args.get()));
}

HRESULT WebView::AddScriptToExecuteOnDocumentCreated(
    LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
    journal("WebView.AddScriptToExecuteOnDocumentCreated", {text(script)});
    VELORIA_STANDIN_FAIL_IF_CHOSEN("WebView.AddScriptToExecuteOnDocumentCreated");
    if (closed_) return kClosedError;
    if (script == nullptr) return E_INVALIDARG;
    // The outcome is settled now, not when the task runs, so changing the injected failures in
    // between has no effect. The call itself returns S_OK even when its completion will fail.
    const HRESULT outcome = injected_completion("WebView.AddScriptToExecuteOnDocumentCreated");
    if (SUCCEEDED(outcome)) scripts_.push_back(script);
    // A failed completion stores no script and uses up no id, so the next success continues the
    // numbering without a gap.
    const std::wstring id = SUCCEEDED(outcome) ? std::to_wstring(next_script_++) : std::wstring();
    auto done = ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>::retain(handler);
    post([done, id, outcome] {
        // The handler is optional. After a failure it receives a null id, not an empty string.
        if (done) done->Invoke(outcome, SUCCEEDED(outcome) ? id.c_str() : nullptr);
    });
    return S_OK;
}

HRESULT WebView::ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) {
    journal("WebView.ExecuteScript", {text(script)});
    if (closed_) return kClosedError;
    if (script == nullptr) return E_INVALIDARG;
    auto done = ComPtr<ICoreWebView2ExecuteScriptCompletedHandler>::retain(handler);
    // The script is journalled but not run; the completion reports success with the JSON text
    // "null" whatever the script was.
    post([done] {
        if (done) done->Invoke(S_OK, L"null");
    });
    return S_OK;
}

HRESULT WebView::AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
    journal("WebView.AddWebResourceRequestedFilter", {text(uri), static_cast<unsigned>(context)});
    VELORIA_STANDIN_FAIL_IF_CHOSEN("WebView.AddWebResourceRequestedFilter");
    if (closed_) return kClosedError;
    if (uri == nullptr) return E_INVALIDARG;
    // Only the address pattern is kept. The context appears in the journal but plays no part in
    // filter_matches.
    filters_.push_back(uri);
    return S_OK;
}

HRESULT WebView::AddWebResourceRequestedFilterWithRequestSourceKinds(
    LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) {
    journal("WebView.AddWebResourceRequestedFilterWithRequestSourceKinds",
            {text(uri), static_cast<unsigned>(context), static_cast<std::uint32_t>(kinds)});
    VELORIA_STANDIN_FAIL_IF_CHOSEN("WebView.AddWebResourceRequestedFilterWithRequestSourceKinds");
    if (closed_) return kClosedError;
    if (uri == nullptr) return E_INVALIDARG;
    // Goes into the same list as the plain filter, so the source kinds do not narrow the match
    // either.
    filters_.push_back(uri);
    return S_OK;
}

namespace {
// The filter's wildcard: '*' stands for any run of characters.
bool wildcard_match(const wchar_t* pattern, const wchar_t* value) {
    // An exhausted pattern matches only an exhausted value, so the whole address has to fit and
    // not just its beginning.
    if (*pattern == L'\0') return *value == L'\0';
    // The star is first tried as an empty run, then swallows one character and stays in place. For
    // "*b" against "ab", 'b' fails on 'a', the star takes 'a', and "b" then matches "b".
    if (*pattern == L'*') return wildcard_match(pattern + 1, value) || (*value != L'\0' && wildcard_match(pattern, value + 1));
    // Letters compare without regard to case, and every other pattern character, '?' included,
    // stands for itself.
    return *value != L'\0' && std::towlower(*pattern) == std::towlower(*value) && wildcard_match(pattern + 1, value + 1);
}
}  // namespace

// One matching filter is enough, so duplicates do no harm; with no filters added, nothing matches.
bool WebView::filter_matches(const std::wstring& uri) const {
    for (const auto& filter : filters_)
        if (wildcard_match(filter.c_str(), uri.c_str())) return true;
    return false;
}

}  // namespace veloria::standin
