// The COM objects of the stand-in runtime: what the runtime promises for each
// call the host makes, every call written to the journal.
#pragma once

#include "stand_in_com.hpp"
#include "stand_in_drop.hpp"

#include <map>
#include <optional>
#include <utility>

namespace veloria::standin {

using HeaderList = std::vector<std::pair<std::wstring, std::wstring>>;

// The result is a list of pairs rather than a map, so it can hold a repeated name, such as two
// Set-Cookie lines, and keeps the order of its entries.
HeaderList parse_header_lines(const std::wstring& text);  // "Name: value" lines, CRLF or LF
ComPtr<IStream> memory_stream(const void* data, std::size_t size);
std::vector<unsigned char> read_all(IStream* stream);

// Stands for the host's promise to finish an event later. Complete works once: a first call sets
// the flag and returns S_OK, a second returns E_UNEXPECTED and changes nothing.
class Deferral final : public Simple<ICoreWebView2Deferral, Layer_ICoreWebView2Deferral> {
public:
    Deferral() { offer({iid_of<ICoreWebView2Deferral>}); }
    HRESULT STDMETHODCALLTYPE Complete() override {
        // The journal line comes before the check, so a refused second call is recorded too: two
        // calls leave two lines, though only the first succeeds.
        journal("Deferral.Complete");
        if (completed) return E_UNEXPECTED;
        completed = true;
        return S_OK;
    }
    // Public, so that code holding the concrete Deferral can ask whether the host has finished
    // without making a COM call.
    bool completed = false;
};

// Walks a list of headers with a cursor that starts on the first header, not before it. With two
// headers, the first MoveNext reports TRUE (at_ is 1) and the second FALSE (at_ is 2); after that
// GetCurrentHeader fails with E_BOUNDS.
class HeaderIterator final
    : public Simple<ICoreWebView2HttpHeadersCollectionIterator, Layer_ICoreWebView2HttpHeadersCollectionIterator> {
public:
    // Takes the list by value and keeps it, so the walk isn't disturbed when the collection it
    // came from changes. It also lets a caller pass a filtered list, such as the headers of one
    // name, and have it walked like a whole one.
    explicit HeaderIterator(HeaderList headers) : headers_(std::move(headers)) {
        offer({iid_of<ICoreWebView2HttpHeadersCollectionIterator>});
    }
    HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) override {
        // Covers an empty list as well as a finished walk, and returns before either out pointer
        // is used.
        if (at_ >= headers_.size()) return static_cast<HRESULT>(0x8000000BL);  // E_BOUNDS
        if (HRESULT hr = copy_to_caller(headers_[at_].first, name); FAILED(hr)) return hr;
        return copy_to_caller(headers_[at_].second, value);
    }
    // Asks about the present position without moving, so a host can test before its first read; an
    // empty list gives FALSE and still S_OK.
    HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* has) override {
        if (has == nullptr) return E_POINTER;
        *has = at_ < headers_.size();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE MoveNext(BOOL* has_next) override {
        if (has_next == nullptr) return E_POINTER;
        // The cursor stops at the size of the list. Calls made past the end leave it there and go
        // on reporting FALSE with S_OK, so at_ can't run away or wrap.
        if (at_ < headers_.size()) ++at_;
        *has_next = at_ < headers_.size();
        return S_OK;
    }

private:
    HeaderList headers_;
    // Ranges from 0 to headers_.size(); the upper end means that there is no current header.
    // MoveNext is the one place that changes it.
    std::size_t at_ = 0;
};

// Header names compare without regard to case, as HTTP has it.
bool same_header_name(const std::wstring& a, const std::wstring& b);

// The request side of the header collections: a header can be set or removed here, where
// ResponseHeaders has only an append. The list is private, so outside code changes it through
// SetHeader and RemoveHeader.
class RequestHeaders final : public Simple<ICoreWebView2HttpRequestHeaders, Layer_ICoreWebView2HttpRequestHeaders> {
public:
    explicit RequestHeaders(HeaderList headers) : headers_(std::move(headers)) {
        offer({iid_of<ICoreWebView2HttpRequestHeaders>});
    }
    HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override;
    HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** iter) override;
    HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* contains) override;
    HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR name, LPCWSTR value) override;
    HRESULT STDMETHODCALLTYPE RemoveHeader(LPCWSTR name) override;
    HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator** iter) override;

private:
    HeaderList headers_;
};

// The response side of the header collections. It differs from RequestHeaders in that nothing can
// be replaced or removed through the interface, and in that the list is open to code that holds
// the concrete type.
class ResponseHeaders final
    : public Simple<ICoreWebView2HttpResponseHeaders, Layer_ICoreWebView2HttpResponseHeaders> {
public:
    // Member and parameter share a name: outside the parentheses it is the member, inside the
    // parameter. In the constructor body the plain name would mean the parameter, which has
    // already been moved from.
    explicit ResponseHeaders(HeaderList headers) : headers(std::move(headers)) {
        offer({iid_of<ICoreWebView2HttpResponseHeaders>});
    }
    HRESULT STDMETHODCALLTYPE AppendHeader(LPCWSTR name, LPCWSTR value) override;
    HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* contains) override;
    HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override;
    HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** iter) override;
    HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator** iter) override;

    // Public, so the whole list can be read in one go, without an iterator or strings that the
    // caller must free.
    HeaderList headers;
};

// One request as the host sees it. The URI and method are plain strings copied out on each read,
// while the headers and the content are COM objects with a lifetime of their own.
class Request final : public Simple<ICoreWebView2WebResourceRequest, Layer_ICoreWebView2WebResourceRequest> {
public:
    // The headers arrive as a plain list but are held as a RequestHeaders object, so the
    // constructor has to wrap them.
    Request(std::wstring uri, std::wstring method, HeaderList headers, ComPtr<IStream> content);
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return copy_to_caller(uri_, uri); }
    HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR uri) override;
    HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override { return copy_to_caller(method_, method); }
    HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR method) override;
    HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override;
    HRESULT STDMETHODCALLTYPE put_Content(IStream* content) override;
    HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) override;

private:
    std::wstring uri_;
    std::wstring method_;
    // Held by concrete type and counted, so the headers object can outlive this request if the
    // host keeps its own reference to it.
    ComPtr<RequestHeaders> headers_;
    ComPtr<IStream> content_;
};

// The answer to a request, made of a body stream, a status, a reason phrase and headers. Its
// members are public so that code with the concrete type can inspect the answer without going
// through the getters.
class Response final : public Simple<ICoreWebView2WebResourceResponse, Layer_ICoreWebView2WebResourceResponse> {
public:
    Response(ComPtr<IStream> content, int status, std::wstring reason, HeaderList headers);
    HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override;
    HRESULT STDMETHODCALLTYPE put_Content(IStream* content) override;
    HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders** headers) override;
    HRESULT STDMETHODCALLTYPE get_StatusCode(int* status) override;
    HRESULT STDMETHODCALLTYPE put_StatusCode(int status) override;
    HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* phrase) override { return copy_to_caller(reason_, phrase); }
    HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR phrase) override;

    ComPtr<IStream> content_;
    int status_;
    std::wstring reason_;
    ComPtr<ResponseHeaders> headers_;
};

// Carries one request to the host's handler and the host's answer back. After the handler returns,
// response_ and deferral_ show whether it answered at once, asked for more time, or did neither.
class ResourceRequestedArgs final
    : public Simple<ICoreWebView2WebResourceRequestedEventArgs, Layer_ICoreWebView2WebResourceRequestedEventArgs> {
public:
    explicit ResourceRequestedArgs(ComPtr<Request> request) : request_(std::move(request)) {
        offer({iid_of<ICoreWebView2WebResourceRequestedEventArgs>});
    }
    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override;
    HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) override;
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override;
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override;
    HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) override;

    ComPtr<Request> request_;
    // Held by interface, unlike the request, because put_Response receives only an interface
    // pointer. It starts empty, which is the state of a request nobody has answered.
    ComPtr<ICoreWebView2WebResourceResponse> response_;
    // Held by concrete type so that its completed flag can be read once the handler has returned.
    // Empty as long as no deferral has been made.
    ComPtr<Deferral> deferral_;
};

// A posted message: a string (postMessage of a string), or any other JSON
// value with the objects handed over beside it.
class WebMessageArgs final
    : public Stack<ChainObject<ICoreWebView2WebMessageReceivedEventArgs2>,
                   Layer_ICoreWebView2WebMessageReceivedEventArgs,
                   Layer_ICoreWebView2WebMessageReceivedEventArgs2>::type {
public:
    // For a message posted as a string: text is the string itself, is_string_ keeps its default of
    // true and objects_ stays empty.
    WebMessageArgs(std::wstring source, std::wstring text) : source_(std::move(source)), text_(std::move(text)) {
        // Both versions are listed because a host may ask for either: the first gives the message,
        // the second adds the objects sent beside it.
        offer({iid_of<ICoreWebView2WebMessageReceivedEventArgs>, iid_of<ICoreWebView2WebMessageReceivedEventArgs2>});
    }
    // For any other JSON value. It delegates to the constructor above, which also makes the offer,
    // and then corrects the two members that differ; a delegating constructor can't initialise
    // members in its own list, so this has to happen in the body.
    WebMessageArgs(std::wstring source, std::wstring json_text, ComPtr<ObjectCollection> objects)
        : WebMessageArgs(std::move(source), std::move(json_text)) {
        is_string_ = false;
        objects_ = std::move(objects);
    }
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override;
    HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json_text) override;
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) override;
    HRESULT STDMETHODCALLTYPE get_AdditionalObjects(ICoreWebView2ObjectCollectionView** objects) override;

private:
    std::wstring source_;
    // Holds either a plain string or JSON text, and is_string_ tells which. The string "5" and the
    // number 5 both leave the single character 5 here, so the two members must be read together.
    std::wstring text_;
    bool is_string_ = true;
    // Empty for a string message, so code that uses it has to allow for null.
    ComPtr<ObjectCollection> objects_;
};

// Tells the host that a navigation is about to begin and takes back its verdict: the URI and id go
// in, and cancel_ is what the raiser of the event reads afterwards.
class NavigationStartingArgs final
    : public Simple<ICoreWebView2NavigationStartingEventArgs, Layer_ICoreWebView2NavigationStartingEventArgs> {
public:
    NavigationStartingArgs(std::wstring uri, std::uint64_t id) : uri_(std::move(uri)), id_(id) {
        offer({iid_of<ICoreWebView2NavigationStartingEventArgs>});
    }
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override;
    HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* value) override;
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override;
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override;
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override;

    std::wstring uri_;
    std::uint64_t id_;
    // Starts as FALSE, so a handler that never touches it lets the navigation go on.
    BOOL cancel_ = FALSE;
};

// Asks the host what to do with a window the page wants to open. The two answers are separate:
// new_window_ is the view to use, handled_ says that the host has dealt with the request itself.
class NewWindowArgs final
    : public Simple<ICoreWebView2NewWindowRequestedEventArgs, Layer_ICoreWebView2NewWindowRequestedEventArgs> {
public:
    explicit NewWindowArgs(std::wstring uri) : uri_(std::move(uri)) {
        offer({iid_of<ICoreWebView2NewWindowRequestedEventArgs>});
    }
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
    HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* window) override;
    HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** window) override;
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override;
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override;
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override;

    std::wstring uri_;
    // A counted reference, so a view the host supplies stays alive at least as long as these
    // arguments hold it.
    ComPtr<ICoreWebView2> new_window_;
    BOOL handled_ = FALSE;
};

// Announces a download and collects the host's decisions. Cancel and Handled are separate flags,
// both FALSE at the start, so setting one says nothing about the other.
class DownloadArgs final
    : public Simple<ICoreWebView2DownloadStartingEventArgs, Layer_ICoreWebView2DownloadStartingEventArgs> {
public:
    explicit DownloadArgs(std::wstring path) : path_(std::move(path)) {
        offer({iid_of<ICoreWebView2DownloadStartingEventArgs>});
    }
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override;
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override;
    HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* path) override { return copy_to_caller(path_, path); }
    HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR path) override;
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override;
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override;

    // Begins as the path given to the constructor and is what get_ResultFilePath returns. Public,
    // so the path in force after the handlers ran can be read directly.
    std::wstring path_;
    BOOL cancel_ = FALSE;
    BOOL handled_ = FALSE;
};

// A top-level navigation that ended: success, or the runtime's error status.
class NavigationCompletedArgs final
    : public Stack<ChainObject<ICoreWebView2NavigationCompletedEventArgs2>,
                   Layer_ICoreWebView2NavigationCompletedEventArgs,
                   Layer_ICoreWebView2NavigationCompletedEventArgs2>::type {
public:
    // The four values are fixed here: the class has no setters and its members are private, so
    // every handler of the event sees the same outcome. The HTTP status belongs to the second
    // version of the interface, hence the two ids in the offer.
    NavigationCompletedArgs(BOOL success, COREWEBVIEW2_WEB_ERROR_STATUS status, std::uint64_t id, int http_status)
        : success_(success), status_(status), id_(id), http_status_(http_status) {
        offer({iid_of<ICoreWebView2NavigationCompletedEventArgs>, iid_of<ICoreWebView2NavigationCompletedEventArgs2>});
    }
    HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) override;
    HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) override;
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override;
    HRESULT STDMETHODCALLTYPE get_HttpStatusCode(int* status) override;

private:
    BOOL success_;
    COREWEBVIEW2_WEB_ERROR_STATUS status_;
    std::uint64_t id_;
    // A plain int beside the web error status, as the two are separate results: a server's 404 is
    // an HTTP answer, while a failed connection has no HTTP status at all.
    // WebView::complete_navigation passes 0 unless told otherwise.
    int http_status_;
};

// A top-level document about to load: the page's, or the runtime's error
// page standing in for one that never loaded.
class ContentLoadingArgs final
    : public Simple<ICoreWebView2ContentLoadingEventArgs, Layer_ICoreWebView2ContentLoadingEventArgs> {
public:
    // The error page mark is kept as a bool, though the getter hands out a BOOL. The id is what
    // lets a host match this event with the NavigationStarting of the same navigation.
    ContentLoadingArgs(bool error_page, std::uint64_t id) : error_page_(error_page), id_(id) {
        offer({iid_of<ICoreWebView2ContentLoadingEventArgs>});
    }
    HRESULT STDMETHODCALLTYPE get_IsErrorPage(BOOL* error_page) override;
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override;

private:
    bool error_page_;
    std::uint64_t id_;
};

// Reports which kind of process failed. It offers only the first version of the interface, so a
// host that would like the reason or the exit code from a later version has to manage with the
// kind.
class ProcessFailedArgs final
    : public Simple<ICoreWebView2ProcessFailedEventArgs, Layer_ICoreWebView2ProcessFailedEventArgs> {
public:
    explicit ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind) : kind_(kind) {
        offer({iid_of<ICoreWebView2ProcessFailedEventArgs>});
    }
    HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override;

private:
    COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
};

// Describes one key event to the host. The key data is private and fixed by the constructor;
// handled_ is public because it is the host's answer, read after the handlers have run.
class AcceleratorKeyArgs final
    : public Simple<ICoreWebView2AcceleratorKeyPressedEventArgs,
                    Layer_ICoreWebView2AcceleratorKeyPressedEventArgs> {
public:
    AcceleratorKeyArgs(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT key, INT lparam)
        : kind_(kind), key_(key), lparam_(lparam) {
        offer({iid_of<ICoreWebView2AcceleratorKeyPressedEventArgs>});
    }
    HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* kind) override;
    HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* key) override;
    HRESULT STDMETHODCALLTYPE get_KeyEventLParam(INT* lparam) override;
    HRESULT STDMETHODCALLTYPE get_PhysicalKeyStatus(COREWEBVIEW2_PHYSICAL_KEY_STATUS* status) override;
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override;
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override;

    // Starts as FALSE, so a key that no handler claims counts as unhandled.
    BOOL handled_ = FALSE;

private:
    COREWEBVIEW2_KEY_EVENT_KIND kind_;
    UINT key_;
    // Kept whole, as a Windows key message packs several facts into it: 0x001E0001 means a repeat
    // count of 1 in the low 16 bits and scan code 0x1E in the 8 bits above them.
    INT lparam_;
};

// Settings 1..9; a legacy runtime offers 1..3.
class Settings final
    : public Stack<ChainObject<ICoreWebView2Settings9>, Layer_ICoreWebView2Settings, Layer_ICoreWebView2Settings2,
                   Layer_ICoreWebView2Settings3, Layer_ICoreWebView2Settings4, Layer_ICoreWebView2Settings5,
                   Layer_ICoreWebView2Settings6, Layer_ICoreWebView2Settings7, Layer_ICoreWebView2Settings8,
                   Layer_ICoreWebView2Settings9>::type {
public:
    // The class implements every layer in either case; the argument decides how many of them are
    // offered. A host on a legacy runtime has to cope with being refused the later versions.
    explicit Settings(bool legacy);

// Makes the getter and setter of one switch, both keyed by the property's name as text:
// IsScriptEnabled becomes read("IsScriptEnabled", value) and write("IsScriptEnabled", value). A
// misspelled name fails to compile, because override finds no such method in the interface.
#define VELORIA_STANDIN_FLAG(Name)                                     \
    HRESULT STDMETHODCALLTYPE get_##Name(BOOL* value) override {       \
        return read(#Name, value);                                     \
    }                                                                  \
    HRESULT STDMETHODCALLTYPE put_##Name(BOOL value) override {        \
        return write(#Name, value);                                    \
    }
    // The first nine switches belong to the first settings interface and the other seven to later
    // ones. Of those seven, a legacy runtime, which ends at version 3, reaches only
    // AreBrowserAcceleratorKeysEnabled.
    VELORIA_STANDIN_FLAG(IsScriptEnabled)
    VELORIA_STANDIN_FLAG(IsWebMessageEnabled)
    VELORIA_STANDIN_FLAG(AreDefaultScriptDialogsEnabled)
    VELORIA_STANDIN_FLAG(IsStatusBarEnabled)
    VELORIA_STANDIN_FLAG(AreDevToolsEnabled)
    VELORIA_STANDIN_FLAG(AreDefaultContextMenusEnabled)
    VELORIA_STANDIN_FLAG(AreHostObjectsAllowed)
    VELORIA_STANDIN_FLAG(IsZoomControlEnabled)
    VELORIA_STANDIN_FLAG(IsBuiltInErrorPageEnabled)
    VELORIA_STANDIN_FLAG(AreBrowserAcceleratorKeysEnabled)
    VELORIA_STANDIN_FLAG(IsPasswordAutosaveEnabled)
    VELORIA_STANDIN_FLAG(IsGeneralAutofillEnabled)
    VELORIA_STANDIN_FLAG(IsPinchZoomEnabled)
    VELORIA_STANDIN_FLAG(IsSwipeNavigationEnabled)
    VELORIA_STANDIN_FLAG(IsReputationCheckingRequired)
    VELORIA_STANDIN_FLAG(IsNonClientRegionSupportEnabled)
#undef VELORIA_STANDIN_FLAG
    HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR* agent) override { return copy_to_caller(user_agent_, agent); }
    HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR agent) override;

    // Lets a test read a switch as a bool without a COM call. at() throws std::out_of_range for an
    // unknown name, so a typo in a test can't pass for a switch that is off; it also works on a
    // const map, where operator[] would not.
    bool flag(const std::string& name) const { return flags_.at(name) != FALSE; }

private:
    // Shared by all the getters the macro makes; name is the key into flags_, so the storage for a
    // switch is found by its property name.
    HRESULT read(const char* name, BOOL* value);
    HRESULT write(const char* name, BOOL value);
    // One entry for each switch, by property name. flag() relies on the entry being there, so a
    // switch added to the macro list needs a starting value here as well.
    std::map<std::string, BOOL> flags_;
    // Kept apart from flags_ because it is text, not a BOOL.
    std::wstring user_agent_;
};

class Profile final : public Simple<ICoreWebView2Profile, Layer_ICoreWebView2Profile> {
public:
    Profile() { offer({iid_of<ICoreWebView2Profile>}); }
    HRESULT STDMETHODCALLTYPE get_PreferredColorScheme(COREWEBVIEW2_PREFERRED_COLOR_SCHEME* scheme) override;
    HRESULT STDMETHODCALLTYPE put_PreferredColorScheme(COREWEBVIEW2_PREFERRED_COLOR_SCHEME scheme) override;

private:
    // The only state of the profile. AUTO means following the system's light or dark setting until
    // the host chooses one.
    COREWEBVIEW2_PREFERRED_COLOR_SCHEME scheme_ = COREWEBVIEW2_PREFERRED_COLOR_SCHEME_AUTO;
};

class Environment;

// ICoreWebView2 .. _22; a legacy runtime offers .. _12.
class WebView final
    : public Stack<ChainObject<ICoreWebView2_22>, Layer_ICoreWebView2, Layer_ICoreWebView2_2, Layer_ICoreWebView2_3,
                   Layer_ICoreWebView2_4, Layer_ICoreWebView2_5, Layer_ICoreWebView2_6, Layer_ICoreWebView2_7,
                   Layer_ICoreWebView2_8, Layer_ICoreWebView2_9, Layer_ICoreWebView2_10, Layer_ICoreWebView2_11,
                   Layer_ICoreWebView2_12, Layer_ICoreWebView2_13, Layer_ICoreWebView2_14, Layer_ICoreWebView2_15,
                   Layer_ICoreWebView2_16, Layer_ICoreWebView2_17, Layer_ICoreWebView2_18, Layer_ICoreWebView2_19,
                   Layer_ICoreWebView2_20, Layer_ICoreWebView2_21, Layer_ICoreWebView2_22>::type {
public:
    // As with Settings, all layers are built in and the argument narrows what is offered. Code
    // that holds the concrete type can still call a later method on a legacy view.
    explicit WebView(bool legacy);

    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override;
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override;
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
    HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) override;
    HRESULT STDMETHODCALLTYPE Reload() override;
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override;
    HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) override;
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri,
                                                            COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override;
    // Comes with ICoreWebView2_22, so on a legacy runtime a host has to fall back to the plain
    // AddWebResourceRequestedFilter.
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(
        LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
        COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) override;
    // Comes with ICoreWebView2_13, one step beyond what a legacy runtime offers, so there a host
    // can't reach the profile this way.
    HRESULT STDMETHODCALLTYPE get_Profile(ICoreWebView2Profile** profile) override;

// Makes the add and remove methods of one event and the list behind them: NavigationStarting gives
// add_NavigationStarting, remove_NavigationStarting and NavigationStarting_. The closed check
// comes first, so a closed view refuses the call before its list is touched. An event added here
// must also have its list emptied by close_down, which lets go of every handler.
#define VELORIA_STANDIN_EVENT(Name, Handler)                                                          \
    HRESULT STDMETHODCALLTYPE add_##Name(Handler* handler, EventRegistrationToken* token) override {  \
        return closed_ ? refuse_closed("add_" #Name) : Name##_.add(#Name, handler, token);            \
    }                                                                                                 \
    HRESULT STDMETHODCALLTYPE remove_##Name(EventRegistrationToken token) override {                  \
        return closed_ ? refuse_closed("remove_" #Name) : Name##_.remove(#Name, token);               \
    }                                                                                                 \
    EventList Name##_;
    // Each event has a list of its own, so a token has to go back to the remove method of the
    // event that issued it. The lists are public, which lets code outside the class raise the
    // events.
    VELORIA_STANDIN_EVENT(NavigationStarting, ICoreWebView2NavigationStartingEventHandler)
    VELORIA_STANDIN_EVENT(NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler)
    VELORIA_STANDIN_EVENT(WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler)
    VELORIA_STANDIN_EVENT(WebResourceRequested, ICoreWebView2WebResourceRequestedEventHandler)
    VELORIA_STANDIN_EVENT(WindowCloseRequested, ICoreWebView2WindowCloseRequestedEventHandler)
    VELORIA_STANDIN_EVENT(DownloadStarting, ICoreWebView2DownloadStartingEventHandler)
    VELORIA_STANDIN_EVENT(FrameCreated, ICoreWebView2FrameCreatedEventHandler)
    VELORIA_STANDIN_EVENT(NavigationCompleted, ICoreWebView2NavigationCompletedEventHandler)
    VELORIA_STANDIN_EVENT(ProcessFailed, ICoreWebView2ProcessFailedEventHandler)
    VELORIA_STANDIN_EVENT(ContentLoading, ICoreWebView2ContentLoadingEventHandler)
#undef VELORIA_STANDIN_EVENT

    bool filter_matches(const std::wstring& uri) const;
    // Runs the navigation the page or the host started: NavigationStarting,
    // then (unless cancelled) the new source and its document's
    // ContentLoading; `error_page`: the runtime's error page stands in for a
    // document that never loaded. True when cancelled.
    bool start_navigation(const std::wstring& uri, bool error_page = false);
    // Ends the current navigation as the runtime would report it.
    int complete_navigation(BOOL success, COREWEBVIEW2_WEB_ERROR_STATUS status, int http_status = 0);
    // The closed state: every later call fails, every handler is let go.
    void close_down();

    // Held by concrete type so that a test can call flag() on it; the host gets only the
    // interface.
    ComPtr<Settings> settings_;
    ComPtr<Profile> profile_;
    // The address of a new view before its first navigation.
    std::wstring source_ = L"about:blank";
    // Holds only text, and filter_matches is given only a URI, so neither the resource context nor
    // the request source kinds take part in matching.
    std::vector<std::wstring> filters_;
    std::vector<std::wstring> scripts_;
    // Read by each add and remove method that the event macro makes. The controller and the frames
    // have closed flags of their own, so closing has to reach all of them.
    bool closed_ = false;

private:
    // Each view counts for itself from 1, so ids are comparable within one view but not between
    // two.
    std::uint64_t next_navigation_ = 1;
    int next_script_ = 1;
};

// A frame of the page's document; the test plays what happens in it.
class Frame final
    : public Stack<ChainObject<ICoreWebView2Frame7>, Layer_ICoreWebView2Frame, Layer_ICoreWebView2Frame2,
                   Layer_ICoreWebView2Frame3, Layer_ICoreWebView2Frame4, Layer_ICoreWebView2Frame5,
                   Layer_ICoreWebView2Frame6, Layer_ICoreWebView2Frame7>::type {
public:
    // The id is the key under which current_frames() finds the frame; legacy plays the same part
    // as for the view.
    Frame(int id, std::wstring name, bool legacy);

    HRESULT STDMETHODCALLTYPE get_Name(LPWSTR* name) override { return copy_to_caller(name_, name); }
    HRESULT STDMETHODCALLTYPE get_FrameId(UINT32* id) override;
    HRESULT STDMETHODCALLTYPE IsDestroyed(BOOL* destroyed) override;
    HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) override;

// The same pattern as the view's macro, except that the name passed on gets the prefix "Frame".
// Without it, ContentLoading, WebMessageReceived and FrameCreated would look the same for a frame
// and for its view; with it, a frame's own FrameCreated becomes "FrameFrameCreated".
#define VELORIA_STANDIN_FRAME_EVENT(Name, Handler)                                                    \
    HRESULT STDMETHODCALLTYPE add_##Name(Handler* handler, EventRegistrationToken* token) override {  \
        return closed_ ? refuse_closed("add_Frame" #Name) : Name##_.add("Frame" #Name, handler, token); \
    }                                                                                                 \
    HRESULT STDMETHODCALLTYPE remove_##Name(EventRegistrationToken token) override {                  \
        return closed_ ? refuse_closed("remove_Frame" #Name) : Name##_.remove("Frame" #Name, token);  \
    }                                                                                                 \
    EventList Name##_;
    // The handler types are specific to frames, so a handler written for the view's event of the
    // same name doesn't fit here. FrameCreated reports frames nested in this one.
    VELORIA_STANDIN_FRAME_EVENT(Destroyed, ICoreWebView2FrameDestroyedEventHandler)
    VELORIA_STANDIN_FRAME_EVENT(ContentLoading, ICoreWebView2FrameContentLoadingEventHandler)
    VELORIA_STANDIN_FRAME_EVENT(WebMessageReceived, ICoreWebView2FrameWebMessageReceivedEventHandler)
    VELORIA_STANDIN_FRAME_EVENT(FrameCreated, ICoreWebView2FrameChildFrameCreatedEventHandler)
#undef VELORIA_STANDIN_FRAME_EVENT

    int id_;
    std::wstring name_;
    // Separate from closed_, and not looked at by the add and remove methods: a host can still
    // remove its handlers from a destroyed frame while the view is open.
    bool destroyed_ = false;
    bool closed_ = false;  // its web view was closed
};

// Hands a new frame to the host. The counted reference keeps the frame alive while the event is
// being delivered, even if it is dropped from current_frames() meanwhile.
class FrameCreatedArgs final
    : public Simple<ICoreWebView2FrameCreatedEventArgs, Layer_ICoreWebView2FrameCreatedEventArgs> {
public:
    explicit FrameCreatedArgs(ComPtr<Frame> frame) : frame_(std::move(frame)) {
        offer({iid_of<ICoreWebView2FrameCreatedEventArgs>});
    }
    HRESULT STDMETHODCALLTYPE get_Frame(ICoreWebView2Frame** frame) override;

private:
    ComPtr<Frame> frame_;
};

// The frames the test created in the current page, by id.
std::map<int, ComPtr<Frame>>& current_frames();

// Ties a web view to a window of the host: it owns the view window and holds the WebView, and
// keeps the visibility, bounds and drop settings. Closing starts here, either by Close or by the
// loss of the browser process, and both lead to close_down.
class Controller final
    : public Stack<ChainObject<ICoreWebView2Controller4>, Layer_ICoreWebView2Controller,
                   Layer_ICoreWebView2Controller2, Layer_ICoreWebView2Controller3,
                   Layer_ICoreWebView2Controller4>::type {
public:
    Controller(HWND parent, bool legacy);

    HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) override;
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override;
    HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override;
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override;
    HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override;
    HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent) override;
    HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parent) override;
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override;
    HRESULT STDMETHODCALLTYPE Close() override;
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webview) override;
    HRESULT STDMETHODCALLTYPE get_AllowExternalDrop(BOOL* allow) override;
    HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL allow) override;
    // Written out by hand, as it is the controller's only event, with the same order as in the
    // macros: the closed state is checked before the list is used.
    HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                                                        EventRegistrationToken* token) override {
        if (closed_) return refuse_closed("add_AcceleratorKeyPressed");
        return AcceleratorKeyPressed_.add("AcceleratorKeyPressed", handler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken token) override {
        if (closed_) return refuse_closed("remove_AcceleratorKeyPressed");
        return AcceleratorKeyPressed_.remove("AcceleratorKeyPressed", token);
    }
    EventList AcceleratorKeyPressed_;

    // The closed state, after Close or the browser process's exit.
    void close_down();

    // A plain handle that isn't owned: the window belongs to the host.
    HWND parent_;
    // The sole owner of the view window, so the window object goes away with the controller if it
    // wasn't released earlier.
    std::unique_ptr<ViewWindow> view_;
    ComPtr<WebView> webview_;
    BOOL visible_ = TRUE;
    // The braces zero the rectangle; RECT has no default values of its own, and without them the
    // first read could return garbage.
    RECT bounds_{};
    BOOL allow_external_drop_ = TRUE;
    bool closed_ = false;
    // Shared with the environment that made it: its browser process exited.
    std::shared_ptr<bool> browser_gone_ = std::make_shared<bool>(false);
};

// A small record that a host fills in before it creates a controller. It does nothing itself; its
// values count only when it is passed to CreateCoreWebView2ControllerWithOptions.
class ControllerOptions final
    : public Simple<ICoreWebView2ControllerOptions, Layer_ICoreWebView2ControllerOptions> {
public:
    ControllerOptions() { offer({iid_of<ICoreWebView2ControllerOptions>}); }
    HRESULT STDMETHODCALLTYPE get_ProfileName(LPWSTR* name) override { return copy_to_caller(name_, name); }
    HRESULT STDMETHODCALLTYPE put_ProfileName(LPCWSTR name) override;
    HRESULT STDMETHODCALLTYPE get_IsInPrivateModeEnabled(BOOL* enabled) override;
    HRESULT STDMETHODCALLTYPE put_IsInPrivateModeEnabled(BOOL enabled) override;

    std::wstring name_;
    BOOL in_private_ = FALSE;
};

// Environment 1..10; a legacy runtime offers 1..9.
class Environment final
    : public Stack<ChainObject<ICoreWebView2Environment10>, Layer_ICoreWebView2Environment,
                   Layer_ICoreWebView2Environment2, Layer_ICoreWebView2Environment3, Layer_ICoreWebView2Environment4,
                   Layer_ICoreWebView2Environment5, Layer_ICoreWebView2Environment6, Layer_ICoreWebView2Environment7,
                   Layer_ICoreWebView2Environment8, Layer_ICoreWebView2Environment9,
                   Layer_ICoreWebView2Environment10>::type {
public:
    // The argument is both applied to this object's own offer and needed later, since the
    // controllers, views and frames take the same switch.
    explicit Environment(bool legacy);

    // The controller comes back through the handler, not through an out pointer, so S_OK from this
    // call doesn't by itself mean that a controller exists.
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override;
    // The headers come as one string while Response takes a list, so they need the form that
    // parse_header_lines reads: "Content-Type: text/html" and "Cache-Control: no-store" on two
    // lines make two pairs.
    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason,
                                                        LPCWSTR headers,
                                                        ICoreWebView2WebResourceResponse** response) override;
    HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version) override;
    // Options came with version 10 of the environment, the one a legacy runtime lacks; there a
    // host has to use CreateCoreWebView2Controller.
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2ControllerOptions(ICoreWebView2ControllerOptions** options) override;
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2ControllerWithOptions(
        HWND parent, ICoreWebView2ControllerOptions* options,
        ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override;

    // Its browser process: once it exited, nothing made here works again.
    std::shared_ptr<bool> browser_gone_ = std::make_shared<bool>(false);

private:
    // Common path of the two public create calls, with call telling them apart. It takes no
    // options, so whatever the options ask for must be dealt with by the caller. A new controller
    // starts with a browser_gone_ flag of its own and has to be given this environment's pointer,
    // or it wouldn't see the browser process exit.
    HRESULT create_controller(const char* call, HWND parent,
                              ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler);
    // Kept after construction because controllers are made later and must match the environment's
    // age.
    bool legacy_;
};

// inline gives the constant a single definition across all source files that include this header.
inline constexpr const wchar_t* kStandInVersion = L"145.0.3800.47";

// The most recent controller, for the control API.
ComPtr<Controller>& current_controller();

}  // namespace veloria::standin
