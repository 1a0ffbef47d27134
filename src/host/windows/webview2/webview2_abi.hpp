// Our own declarations of the WebView2 COM interfaces the host calls or
// implements. Every interface is listed once in VELORIA_WV2_INTERFACES with its
// IID and parent, and its methods once in VELORIA_WV2_METHODS_<name>; the
// declarations and the table the ABI test checks are both expanded from those
// lists, so the test sees exactly what the code compiles against.
#pragma once

#include <windows.h>
#include <objidl.h>
#include <eventtoken.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "host/windows/win32/com.hpp"

namespace veloria::host::wv2 {

// IIDs are parsed and compared by the backend's COM helpers.
using win32::parse_iid;
using win32::iid_of;
using win32::same_iid;

// Enumerations whose values the host or the stand-in runtime uses.
#define VELORIA_WV2_ENUM_COREWEBVIEW2_WEB_RESOURCE_CONTEXT(V) \
    V(COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL, 0)                \
    V(COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT, 1)           \
    V(COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH, 8)              \
    V(COREWEBVIEW2_WEB_RESOURCE_CONTEXT_OTHER, 16)
// The kinds are bits, so they can be combined in one argument. ALL sets all 32 bits, which needs
// the unsigned underlying type that VELORIA_WV2_DECLARE_ENUM gives; with a signed 32-bit type the
// value would not fit. ICoreWebView2_22 takes these in its filter methods.
#define VELORIA_WV2_ENUM_COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS(V) \
    V(COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_NONE, 0)               \
    V(COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT, 1)           \
    V(COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL, 0xFFFFFFFFu)
// Passed by the PreferredColorScheme pair of ICoreWebView2Profile, so it applies to a profile
// rather than to one web view. The profile is reached through get_Profile, which first appears in
// ICoreWebView2_13.
#define VELORIA_WV2_ENUM_COREWEBVIEW2_PREFERRED_COLOR_SCHEME(V) \
    V(COREWEBVIEW2_PREFERRED_COLOR_SCHEME_AUTO, 0)               \
    V(COREWEBVIEW2_PREFERRED_COLOR_SCHEME_LIGHT, 1)              \
    V(COREWEBVIEW2_PREFERRED_COLOR_SCHEME_DARK, 2)
// Says from which end the search for an installed runtime channel starts. It is a plain choice,
// not a set of bits, and travels through ICoreWebView2EnvironmentOptions7 together with the
// release channel mask below.
#define VELORIA_WV2_ENUM_COREWEBVIEW2_CHANNEL_SEARCH_KIND(V) \
    V(COREWEBVIEW2_CHANNEL_SEARCH_KIND_MOST_STABLE, 0)        \
    V(COREWEBVIEW2_CHANNEL_SEARCH_KIND_LEAST_STABLE, 1)
// One bit per channel, so a set is built with a bitwise or: STABLE | BETA is 1 | 2 = 3. The
// enumeration is unscoped, so such an expression yields an integer and needs a cast back before it
// can be passed to put_ReleaseChannels.
#define VELORIA_WV2_ENUM_COREWEBVIEW2_RELEASE_CHANNELS(V) \
    V(COREWEBVIEW2_RELEASE_CHANNELS_NONE, 0)               \
    V(COREWEBVIEW2_RELEASE_CHANNELS_STABLE, 1)             \
    V(COREWEBVIEW2_RELEASE_CHANNELS_BETA, 2)               \
    V(COREWEBVIEW2_RELEASE_CHANNELS_DEV, 4)                \
    V(COREWEBVIEW2_RELEASE_CHANNELS_CANARY, 8)
// Used by ICoreWebView2EnvironmentOptions8, so the style is chosen when the environment is
// created, not per web view or per page.
#define VELORIA_WV2_ENUM_COREWEBVIEW2_SCROLLBAR_STYLE(V) \
    V(COREWEBVIEW2_SCROLLBAR_STYLE_DEFAULT, 0)            \
    V(COREWEBVIEW2_SCROLLBAR_STYLE_FLUENT_OVERLAY, 1)
// The argument of ICoreWebView2Controller::MoveFocus. NEXT and PREVIOUS stand for tabbing into the
// view forwards or backwards, which decides the end of the page where focus lands; PROGRAMMATIC
// carries no direction.
#define VELORIA_WV2_ENUM_COREWEBVIEW2_MOVE_FOCUS_REASON(V) \
    V(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC, 0)       \
    V(COREWEBVIEW2_MOVE_FOCUS_REASON_NEXT, 1)               \
    V(COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS, 2)
// Decides how the RECT given to put_Bounds is read, and is set through ICoreWebView2Controller3.
// At a rasterization scale of 1.5, a width of 800 means 800 pixels in the raw mode and 1200 pixels
// in the scaled mode.
#define VELORIA_WV2_ENUM_COREWEBVIEW2_BOUNDS_MODE(V) \
    V(COREWEBVIEW2_BOUNDS_MODE_USE_RAW_PIXELS, 0)     \
    V(COREWEBVIEW2_BOUNDS_MODE_USE_RASTERIZATION_SCALE, 1)

// The numbers jump from 3 to 6, so this is a subset of the kinds a runtime may report. Code that
// switches on the value needs a default branch; the fixed 32-bit type keeps an unlisted number
// intact instead of making it invalid.
#define VELORIA_WV2_ENUM_COREWEBVIEW2_PROCESS_FAILED_KIND(V)        \
    V(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED, 0)      \
    V(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED, 1)       \
    V(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE, 2) \
    V(COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED, 3) \
    V(COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED, 6)
// The values run from 0 to 18 without a gap, but each is written out, so removing or moving a row
// cannot renumber the others. The status comes from get_WebErrorStatus and explains a navigation
// whose get_IsSuccess reported false.
#define VELORIA_WV2_ENUM_COREWEBVIEW2_WEB_ERROR_STATUS(V)                       \
    V(COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, 0)                                \
    V(COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT, 1)   \
    V(COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED, 2)                    \
    V(COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS, 3)     \
    V(COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED, 4)                    \
    V(COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID, 5)                 \
    V(COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE, 6)                     \
    V(COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT, 7)                                \
    V(COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE, 8)     \
    V(COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, 9)                     \
    V(COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET, 10)                      \
    V(COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED, 11)                          \
    V(COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT, 12)                        \
    V(COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED, 13)                \
    V(COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, 14)                    \
    V(COREWEBVIEW2_WEB_ERROR_STATUS_REDIRECT_FAILED, 15)                       \
    V(COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR, 16)                      \
    V(COREWEBVIEW2_WEB_ERROR_STATUS_VALID_AUTHENTICATION_CREDENTIALS_REQUIRED, 17) \
    V(COREWEBVIEW2_WEB_ERROR_STATUS_VALID_PROXY_AUTHENTICATION_REQUIRED, 18)

// Windows separates ordinary keys from system keys, which are those pressed together with Alt. A
// handler that wants a key press whether or not Alt is held therefore has to accept both KEY_DOWN
// (0) and SYSTEM_KEY_DOWN (2).
#define VELORIA_WV2_ENUM_COREWEBVIEW2_KEY_EVENT_KIND(V) \
    V(COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, 0)            \
    V(COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP, 1)              \
    V(COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN, 2)     \
    V(COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_UP, 3)

// The index of the enumeration lists above. X is applied to each bare name, and the user of the
// list pastes that name onto VELORIA_WV2_ENUM_ to reach the values. An enumeration missing here is
// neither declared nor reported by declared_enumerators, even if its value list exists.
#define VELORIA_WV2_ENUMS(X)                           \
    X(COREWEBVIEW2_WEB_RESOURCE_CONTEXT)                \
    X(COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS)   \
    X(COREWEBVIEW2_PREFERRED_COLOR_SCHEME)              \
    X(COREWEBVIEW2_CHANNEL_SEARCH_KIND)                 \
    X(COREWEBVIEW2_RELEASE_CHANNELS)                    \
    X(COREWEBVIEW2_SCROLLBAR_STYLE)                     \
    X(COREWEBVIEW2_MOVE_FOCUS_REASON)                   \
    X(COREWEBVIEW2_BOUNDS_MODE)                         \
    X(COREWEBVIEW2_PROCESS_FAILED_KIND)                 \
    X(COREWEBVIEW2_WEB_ERROR_STATUS)                    \
    X(COREWEBVIEW2_KEY_EVENT_KIND)

// Turns one row of a value list into one enumerator. The trailing comma after the last one is
// allowed in C++, so the lists need no special last row.
#define VELORIA_WV2_ENUMERATOR(name, value) name = value,
// The enumerations are unscoped, so their enumerators land directly in this namespace and must be
// unique across all the lists; the long prefixes see to that. The fixed underlying type pins the
// size at four bytes, as the COM signatures need, and makes any 32-bit number a valid value of the
// type.
#define VELORIA_WV2_DECLARE_ENUM(Name) \
    enum Name : std::uint32_t { VELORIA_WV2_ENUM_##Name(VELORIA_WV2_ENUMERATOR) };
// Expands to the actual enum definitions. They have to stand before the interface declarations,
// which take several of these types by value and so need them complete.
VELORIA_WV2_ENUMS(VELORIA_WV2_DECLARE_ENUM)
#undef VELORIA_WV2_DECLARE_ENUM
#undef VELORIA_WV2_ENUMERATOR

// Enumerations that only appear in parameters the host never passes: 32 bits,
// values not needed.
enum COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT : std::uint32_t {};
// An enum with a fixed underlying type is complete even without enumerators, so it can be passed
// by value as well as by pointer. ICoreWebView2_9 does both with this one. The distinct type also
// stops a plain integer from being passed by accident without a cast.
enum COREWEBVIEW2_DEFAULT_DOWNLOAD_DIALOG_CORNER_ALIGNMENT : std::uint32_t {};
enum COREWEBVIEW2_FAVICON_IMAGE_FORMAT : std::uint32_t {};
enum COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL : std::uint32_t {};
// Used by ICoreWebView2Settings7. The method pair has to be declared with the right parameter size
// even if it is not called, because Settings8 and Settings9 inherit from that interface and their
// slots follow its own.
enum COREWEBVIEW2_PDF_TOOLBAR_ITEMS : std::uint32_t {};
// Shared by PostSharedBufferToScript on the page (ICoreWebView2_17) and on a frame
// (ICoreWebView2Frame4).
enum COREWEBVIEW2_SHARED_BUFFER_ACCESS : std::uint32_t {};
enum COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND : std::uint32_t {};

// Filled in by the runtime through the pointer given to get_PhysicalKeyStatus, so field order and
// sizes are part of the binary contract. It has six four-byte fields, 24 bytes in all and without
// padding; replacing BOOL with the one-byte C++ bool would shift the later fields.
struct COREWEBVIEW2_PHYSICAL_KEY_STATUS {
    // Together the fields are the unpacked form of what Windows puts into the lParam of a keyboard
    // message; get_KeyEventLParam on the same event object gives the packed form.
    UINT32 RepeatCount;
    UINT32 ScanCode;
    BOOL IsExtendedKey;
    // The menu key is Alt in Windows terms, not the context menu key.
    BOOL IsMenuKeyDown;
    // True when the key was already down before this event, which tells an automatic repeat from
    // the first press.
    BOOL WasKeyDown;
    BOOL IsKeyReleased;
};

// Four single bytes with alpha first, passed by value in put_DefaultBackgroundColor. The order
// differs from a Win32 COLORREF, which keeps red in its lowest byte, so the two cannot be copied
// over each other. Opaque red is {255, 255, 0, 0}; an A of 0 is fully transparent.
struct COREWEBVIEW2_COLOR {
    BYTE A;
    BYTE R;
    BYTE G;
    BYTE B;
};

// Interfaces that appear only as pointer parameters of declared methods.
struct ICoreWebView2BasicAuthenticationRequestedEventHandler;
// A pointer to an incomplete type has a known size, which is enough to give the methods below
// their correct signatures. To call or implement one of these, it needs a method list and a row in
// VELORIA_WV2_INTERFACES, which then supply its definition and IID.
struct ICoreWebView2BrowserProcessExitedEventHandler;
struct ICoreWebView2CallDevToolsProtocolMethodCompletedHandler;
struct ICoreWebView2CapturePreviewCompletedHandler;
struct ICoreWebView2ClearServerCertificateErrorActionsCompletedHandler;
struct ICoreWebView2ClientCertificateRequestedEventHandler;
struct ICoreWebView2ContainsFullScreenElementChangedEventHandler;
// This type does have a method list and is completed by the interface table further down.
// Declaring a struct again before or after that is legal, so the repeats in this list and the ones
// made by VELORIA_WV2_FORWARD do not clash.
struct ICoreWebView2ContentLoadingEventArgs;
struct ICoreWebView2ContextMenuItem;
struct ICoreWebView2ContextMenuRequestedEventHandler;
struct ICoreWebView2CookieManager;
struct ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler;
struct ICoreWebView2CustomSchemeRegistration;
struct ICoreWebView2DevToolsProtocolEventReceiver;
struct ICoreWebView2DocumentTitleChangedEventHandler;
struct ICoreWebView2DOMContentLoadedEventHandler;
struct ICoreWebView2DownloadOperation;
struct ICoreWebView2ExecuteScriptWithResultCompletedHandler;
struct ICoreWebView2FaviconChangedEventHandler;
struct ICoreWebView2FocusChangedEventHandler;
struct ICoreWebView2ContentLoadingEventArgs;
struct ICoreWebView2FrameDOMContentLoadedEventHandler;
struct ICoreWebView2FrameNameChangedEventHandler;
struct ICoreWebView2FrameNavigationCompletedEventHandler;
struct ICoreWebView2FrameNavigationStartingEventHandler;
struct ICoreWebView2FramePermissionRequestedEventHandler;
struct ICoreWebView2FrameScreenCaptureStartingEventHandler;
struct ICoreWebView2GetFaviconCompletedHandler;
struct ICoreWebView2HistoryChangedEventHandler;
struct ICoreWebView2IsDefaultDownloadDialogOpenChangedEventHandler;
struct ICoreWebView2IsDocumentPlayingAudioChangedEventHandler;
struct ICoreWebView2IsMutedChangedEventHandler;
struct ICoreWebView2LaunchingExternalUriSchemeEventHandler;
struct ICoreWebView2MoveFocusRequestedEventHandler;
struct ICoreWebView2NewBrowserVersionAvailableEventHandler;
struct ICoreWebView2PermissionRequestedEventHandler;
struct ICoreWebView2PointerInfo;
struct ICoreWebView2PrintCompletedHandler;
struct ICoreWebView2PrintSettings;
struct ICoreWebView2PrintToPdfCompletedHandler;
struct ICoreWebView2PrintToPdfStreamCompletedHandler;
struct ICoreWebView2ProcessInfoCollection;
struct ICoreWebView2ProcessInfosChangedEventHandler;
struct ICoreWebView2RasterizationScaleChangedEventHandler;
struct ICoreWebView2ScriptDialogOpeningEventHandler;
struct ICoreWebView2ServerCertificateErrorDetectedEventHandler;
struct ICoreWebView2SharedBuffer;
struct ICoreWebView2SourceChangedEventHandler;
struct ICoreWebView2StatusBarTextChangedEventHandler;
struct ICoreWebView2TrySuspendCompletedHandler;
struct ICoreWebView2WebResourceResponseReceivedEventHandler;
struct ICoreWebView2WindowFeatures;
struct ICoreWebView2ZoomFactorChangedEventHandler;
struct ICoreWebView2CallDevToolsProtocolMethodCompletedHandler;

// ---- method lists, in vtable order -------------------------------------------

#define VELORIA_WV2_METHODS_ICoreWebView2Deferral(M) M(Complete, ())

// A cursor over name and value pairs. The loop is: ask get_HasCurrentHeader, read with
// GetCurrentHeader, then MoveNext, whose result says whether another header follows. Asking first
// matters because an empty collection has no current header. Both strings are allocated for the
// caller, who releases them with CoTaskMemFree.
#define VELORIA_WV2_METHODS_ICoreWebView2HttpHeadersCollectionIterator(M) \
    M(GetCurrentHeader, (LPWSTR * name, LPWSTR * value))                  \
    M(get_HasCurrentHeader, (BOOL * has_current))                         \
    M(MoveNext, (BOOL * has_next))

// Each row gives a method name and its parameter list in parentheses. The parentheses keep the
// commas inside from splitting the macro argument, and placing the name before the list restores
// an ordinary declaration. The three IUnknown methods take slots 0 to 2, so GetHeader is slot 3
// and GetIterator slot 8.
#define VELORIA_WV2_METHODS_ICoreWebView2HttpRequestHeaders(M)                        \
    M(GetHeader, (LPCWSTR name, LPWSTR * value))                                      \
    M(GetHeaders, (LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator * *iter)) \
    M(Contains, (LPCWSTR name, BOOL * contains))                                      \
    M(SetHeader, (LPCWSTR name, LPCWSTR value))                                       \
    M(RemoveHeader, (LPCWSTR name))                                                   \
    M(GetIterator, (ICoreWebView2HttpHeadersCollectionIterator * *iter))

// Resembles the request headers but has another order: slot 3 is AppendHeader here and GetHeader
// there, and Contains moves from slot 5 to slot 4. The two lists can therefore not share one
// definition. AppendHeader adds a line instead of replacing one, which suits headers that may
// occur more than once.
#define VELORIA_WV2_METHODS_ICoreWebView2HttpResponseHeaders(M)                       \
    M(AppendHeader, (LPCWSTR name, LPCWSTR value))                                    \
    M(Contains, (LPCWSTR name, BOOL * contains))                                      \
    M(GetHeader, (LPCWSTR name, LPWSTR * value))                                      \
    M(GetHeaders, (LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator * *iter)) \
    M(GetIterator, (ICoreWebView2HttpHeadersCollectionIterator * *iter))

// The getters hand out new references or newly allocated strings that the caller must release,
// while the setters take borrowed LPCWSTR text. get_Content can succeed and still give a null
// stream when the request has no body, so test the pointer as well as the HRESULT.
#define VELORIA_WV2_METHODS_ICoreWebView2WebResourceRequest(M) \
    M(get_Uri, (LPWSTR * uri))                                 \
    M(put_Uri, (LPCWSTR uri))                                  \
    M(get_Method, (LPWSTR * method))                           \
    M(put_Method, (LPCWSTR method))                            \
    M(get_Content, (IStream * *content))                       \
    M(put_Content, (IStream * content))                        \
    M(get_Headers, (ICoreWebView2HttpRequestHeaders * *headers))

// An object of this type comes from ICoreWebView2Environment::CreateWebResourceResponse and is
// handed back through put_Response of the request event. The status is a plain int such as 200,
// with the reason phrase kept apart from it.
#define VELORIA_WV2_METHODS_ICoreWebView2WebResourceResponse(M)  \
    M(get_Content, (IStream * *content))                         \
    M(put_Content, (IStream * content))                          \
    M(get_Headers, (ICoreWebView2HttpResponseHeaders * *headers)) \
    M(get_StatusCode, (int* status))                             \
    M(put_StatusCode, (int status))                              \
    M(get_ReasonPhrase, (LPWSTR * phrase))                       \
    M(put_ReasonPhrase, (LPCWSTR phrase))

// The path for answering a request: read get_Request, build a response with the environment, and
// store it with put_Response. If the answer is not ready when the handler returns, take
// GetDeferral first and call Complete on it after put_Response; the runtime waits until then.
#define VELORIA_WV2_METHODS_ICoreWebView2WebResourceRequestedEventArgs(M) \
    M(get_Request, (ICoreWebView2WebResourceRequest * *request))          \
    M(get_Response, (ICoreWebView2WebResourceResponse * *response))       \
    M(put_Response, (ICoreWebView2WebResourceResponse * response))        \
    M(GetDeferral, (ICoreWebView2Deferral * *deferral))                   \
    M(get_ResourceContext, (COREWEBVIEW2_WEB_RESOURCE_CONTEXT * context))

// The two readers are not interchangeable. get_WebMessageAsJson works for any posted value, so the
// string abc arrives with its JSON quotes, while TryGetWebMessageAsString gives the bare text and
// returns a failure code when the page posted something other than a string. get_Source names the
// sending document's URI.
#define VELORIA_WV2_METHODS_ICoreWebView2WebMessageReceivedEventArgs(M) \
    M(get_Source, (LPWSTR * source))                                    \
    M(get_WebMessageAsJson, (LPWSTR * json))                            \
    M(TryGetWebMessageAsString, (LPWSTR * text))

// A handler stops the navigation by calling put_Cancel with TRUE before it returns; there is no
// deferral in this list. A redirect raises the event again with get_IsRedirected true and the same
// navigation id, so the id can tie several starts to one completion.
#define VELORIA_WV2_METHODS_ICoreWebView2NavigationStartingEventArgs(M) \
    M(get_Uri, (LPWSTR * uri))                                          \
    M(get_IsUserInitiated, (BOOL * user_initiated))                     \
    M(get_IsRedirected, (BOOL * redirected))                            \
    M(get_RequestHeaders, (ICoreWebView2HttpRequestHeaders * *headers)) \
    M(get_Cancel, (BOOL * cancel))                                      \
    M(put_Cancel, (BOOL cancel))                                        \
    M(get_NavigationId, (UINT64 * id))

// get_NavigationId matches the id seen in NavigationStarting and ContentLoading, which is how a
// late completion is told from that of a newer navigation. Read get_IsSuccess before the error
// status, which describes a failure.
#define VELORIA_WV2_METHODS_ICoreWebView2NavigationCompletedEventArgs(M) \
    M(get_IsSuccess, (BOOL * success))                                     \
    M(get_WebErrorStatus, (COREWEBVIEW2_WEB_ERROR_STATUS * status))        \
    M(get_NavigationId, (UINT64 * id))

// The kind takes slot 3. It matters for recovery: after a render process exit the web view can be
// reloaded, but after the browser process has exited the controller is gone and must be created
// anew.
#define VELORIA_WV2_METHODS_ICoreWebView2ProcessFailedEventArgs(M) \
    M(get_ProcessFailedKind, (COREWEBVIEW2_PROCESS_FAILED_KIND * kind))

// Follows the three methods of its parent, which occupy slots 3 to 5, so this one is slot 6. The
// handler signature names only the base type, so the newer interface has to be requested with
// QueryInterface, which fails on a runtime that lacks it.
#define VELORIA_WV2_METHODS_ICoreWebView2NavigationCompletedEventArgs2(M) M(get_HttpStatusCode, (int* status))

// get_IsErrorPage tells the browser's own error page from the requested content. The same argument
// type serves the page event and the frame event, which have separate handler interfaces below.
#define VELORIA_WV2_METHODS_ICoreWebView2ContentLoadingEventArgs(M) \
    M(get_IsErrorPage, (BOOL * error_page))                          \
    M(get_NavigationId, (UINT64 * id))

// Objects a page hands over with postMessageWithAdditionalObjects.
#define VELORIA_WV2_METHODS_ICoreWebView2WebMessageReceivedEventArgs2(M) \
    M(get_AdditionalObjects, (ICoreWebView2ObjectCollectionView * *objects))
// Items come out as IUnknown because the collection can hold different kinds of object;
// QueryInterface finds out what an item is, for instance ICoreWebView2File. Valid indexes run from
// 0 to the count minus 1.
#define VELORIA_WV2_METHODS_ICoreWebView2ObjectCollectionView(M) \
    M(get_Count, (UINT32 * count))                               \
    M(GetValueAtIndex, (UINT32 index, IUnknown * *value))
// Gives the local file system path of a file the page handed over, which page script itself cannot
// see. The path is allocated for the caller.
#define VELORIA_WV2_METHODS_ICoreWebView2File(M) M(get_Path, (LPWSTR * path))

// The setters stand before their getters here: put_NewWindow is slot 4 and get_NewWindow slot 5,
// then put_Handled 6 and get_Handled 7. Sorting them into the usual order would make a call land
// on the wrong method. Setting Handled to TRUE without supplying a window suppresses the default
// popup.
#define VELORIA_WV2_METHODS_ICoreWebView2NewWindowRequestedEventArgs(M) \
    M(get_Uri, (LPWSTR * uri))                                          \
    M(put_NewWindow, (ICoreWebView2 * new_window))                      \
    M(get_NewWindow, (ICoreWebView2 * *new_window))                     \
    M(put_Handled, (BOOL handled))                                      \
    M(get_Handled, (BOOL * handled))                                    \
    M(get_IsUserInitiated, (BOOL * user_initiated))                     \
    M(GetDeferral, (ICoreWebView2Deferral * *deferral))                 \
    M(get_WindowFeatures, (ICoreWebView2WindowFeatures * *features))

// Cancel and Handled are separate decisions: Cancel stops the download, while Handled hides the
// default download dialog and lets the transfer go on. The path can be replaced during the event,
// or later if a deferral was taken.
#define VELORIA_WV2_METHODS_ICoreWebView2DownloadStartingEventArgs(M)    \
    M(get_DownloadOperation, (ICoreWebView2DownloadOperation * *operation)) \
    M(get_Cancel, (BOOL * cancel))                                       \
    M(put_Cancel, (BOOL cancel))                                         \
    M(get_ResultFilePath, (LPWSTR * path))                               \
    M(put_ResultFilePath, (LPCWSTR path))                                \
    M(get_Handled, (BOOL * handled))                                     \
    M(put_Handled, (BOOL handled))                                       \
    M(GetDeferral, (ICoreWebView2Deferral * *deferral))

// Nine getter and setter pairs, filling slots 3 to 20. The later Settings interfaces form a single
// chain, each inheriting from the one before, so a change in this list moves the slots of all of
// them. Changed settings generally apply from the next navigation, not to the document already
// loaded.
#define VELORIA_WV2_METHODS_ICoreWebView2Settings(M)     \
    M(get_IsScriptEnabled, (BOOL * enabled))             \
    M(put_IsScriptEnabled, (BOOL enabled))               \
    M(get_IsWebMessageEnabled, (BOOL * enabled))         \
    M(put_IsWebMessageEnabled, (BOOL enabled))           \
    M(get_AreDefaultScriptDialogsEnabled, (BOOL * enabled)) \
    M(put_AreDefaultScriptDialogsEnabled, (BOOL enabled)) \
    M(get_IsStatusBarEnabled, (BOOL * enabled))          \
    M(put_IsStatusBarEnabled, (BOOL enabled))            \
    M(get_AreDevToolsEnabled, (BOOL * enabled))          \
    M(put_AreDevToolsEnabled, (BOOL enabled))            \
    M(get_AreDefaultContextMenusEnabled, (BOOL * enabled)) \
    M(put_AreDefaultContextMenusEnabled, (BOOL enabled)) \
    M(get_AreHostObjectsAllowed, (BOOL * allowed))       \
    M(put_AreHostObjectsAllowed, (BOOL allowed))         \
    M(get_IsZoomControlEnabled, (BOOL * enabled))        \
    M(put_IsZoomControlEnabled, (BOOL enabled))          \
    M(get_IsBuiltInErrorPageEnabled, (BOOL * enabled))   \
    M(put_IsBuiltInErrorPageEnabled, (BOOL enabled))
// The first addition to the chain, at slots 21 and 22. An older runtime answers QueryInterface for
// it with E_NOINTERFACE, so the result needs a check before the user agent is set.
#define VELORIA_WV2_METHODS_ICoreWebView2Settings2(M) \
    M(get_UserAgent, (LPWSTR * user_agent))           \
    M(put_UserAgent, (LPCWSTR user_agent))
// Governs the browser's own shortcuts, such as those for reload, find and print, at slots 23 and
// 24. Ordinary editing keys are not covered by it.
#define VELORIA_WV2_METHODS_ICoreWebView2Settings3(M)         \
    M(get_AreBrowserAcceleratorKeysEnabled, (BOOL * enabled)) \
    M(put_AreBrowserAcceleratorKeysEnabled, (BOOL enabled))
// The one step in the Settings chain that adds two pairs, taking slots 25 to 28. Passwords and
// general form data are switched separately, so turning off one leaves the other as it was.
#define VELORIA_WV2_METHODS_ICoreWebView2Settings4(M)    \
    M(get_IsPasswordAutosaveEnabled, (BOOL * enabled))   \
    M(put_IsPasswordAutosaveEnabled, (BOOL enabled))     \
    M(get_IsGeneralAutofillEnabled, (BOOL * enabled))    \
    M(put_IsGeneralAutofillEnabled, (BOOL enabled))
// Pinch zoom magnifies the view on touch input and is separate from the zoom factor that
// get_IsZoomControlEnabled in the base settings is about. Slots 29 and 30.
#define VELORIA_WV2_METHODS_ICoreWebView2Settings5(M) \
    M(get_IsPinchZoomEnabled, (BOOL * enabled))       \
    M(put_IsPinchZoomEnabled, (BOOL enabled))
// Concerns the swipe gesture that moves back and forward through history. Slots 31 and 32.
#define VELORIA_WV2_METHODS_ICoreWebView2Settings6(M)  \
    M(get_IsSwipeNavigationEnabled, (BOOL * enabled))  \
    M(put_IsSwipeNavigationEnabled, (BOOL enabled))
// The value is a mask that the declarations here treat as an opaque 32-bit number. Slots 33 and 34
// have to be kept for it, or the two interfaces that build on this one would be two slots off.
#define VELORIA_WV2_METHODS_ICoreWebView2Settings7(M)                     \
    M(get_HiddenPdfToolbarItems, (COREWEBVIEW2_PDF_TOOLBAR_ITEMS * items)) \
    M(put_HiddenPdfToolbarItems, (COREWEBVIEW2_PDF_TOOLBAR_ITEMS items))
// Slots 35 and 36. The setting is about the SmartScreen reputation check of sites and downloads.
#define VELORIA_WV2_METHODS_ICoreWebView2Settings8(M)       \
    M(get_IsReputationCheckingRequired, (BOOL * required))  \
    M(put_IsReputationCheckingRequired, (BOOL required))
// The end of the Settings chain, at slots 37 and 38. With it enabled, a page can mark parts of
// itself as a drag area for the window through the app-region style.
#define VELORIA_WV2_METHODS_ICoreWebView2Settings9(M)        \
    M(get_IsNonClientRegionSupportEnabled, (BOOL * enabled)) \
    M(put_IsNonClientRegionSupportEnabled, (BOOL enabled))

// A profile is shared by the web views created with the same profile name and user data folder, so
// a colour scheme or download folder set through one view takes effect for the others too. The
// first three properties have no setter, since they are fixed when the controller is created.
#define VELORIA_WV2_METHODS_ICoreWebView2Profile(M)                              \
    M(get_ProfileName, (LPWSTR * name))                                          \
    M(get_IsInPrivateModeEnabled, (BOOL * enabled))                              \
    M(get_ProfilePath, (LPWSTR * path))                                          \
    M(get_DefaultDownloadFolderPath, (LPWSTR * path))                            \
    M(put_DefaultDownloadFolderPath, (LPCWSTR path))                             \
    M(get_PreferredColorScheme, (COREWEBVIEW2_PREFERRED_COLOR_SCHEME * scheme))  \
    M(put_PreferredColorScheme, (COREWEBVIEW2_PREFERRED_COLOR_SCHEME scheme))

// Expands to two adjacent slots, add first and then remove. With Name set to GotFocus it yields
// add_GotFocus, which writes a registration token, and remove_GotFocus, which takes that token by
// value. Keep the token if the handler is to be removed later; the handler pointer itself is not
// accepted for that.
#define VELORIA_WV2_EVENT(M, Name, Handler)                                 \
    M(add_##Name, (Handler * handler, EventRegistrationToken * token)) \
    M(remove_##Name, (EventRegistrationToken token))

// The base web view interface fills slots 3 to 60. Each event counts as two, so NavigationStarting
// takes 7 and 8 and ContentLoading begins at 9. The twenty-one numbered interfaces after it
// inherit in one line, so inserting, dropping or swapping a row here shifts their methods as well.
#define VELORIA_WV2_METHODS_ICoreWebView2(M)                                                  \
    M(get_Settings, (ICoreWebView2Settings * *settings))                                      \
    M(get_Source, (LPWSTR * uri))                                                             \
    M(Navigate, (LPCWSTR uri))                                                                \
    M(NavigateToString, (LPCWSTR html))                                                       \
    VELORIA_WV2_EVENT(M, NavigationStarting, ICoreWebView2NavigationStartingEventHandler)        \
    VELORIA_WV2_EVENT(M, ContentLoading, ICoreWebView2ContentLoadingEventHandler)                \
    VELORIA_WV2_EVENT(M, SourceChanged, ICoreWebView2SourceChangedEventHandler)                  \
    VELORIA_WV2_EVENT(M, HistoryChanged, ICoreWebView2HistoryChangedEventHandler)                \
    VELORIA_WV2_EVENT(M, NavigationCompleted, ICoreWebView2NavigationCompletedEventHandler)      \
    VELORIA_WV2_EVENT(M, FrameNavigationStarting, ICoreWebView2NavigationStartingEventHandler)   \
    VELORIA_WV2_EVENT(M, FrameNavigationCompleted, ICoreWebView2NavigationCompletedEventHandler) \
    VELORIA_WV2_EVENT(M, ScriptDialogOpening, ICoreWebView2ScriptDialogOpeningEventHandler)      \
    VELORIA_WV2_EVENT(M, PermissionRequested, ICoreWebView2PermissionRequestedEventHandler)      \
    VELORIA_WV2_EVENT(M, ProcessFailed, ICoreWebView2ProcessFailedEventHandler)                  \
    M(AddScriptToExecuteOnDocumentCreated,                                                    \
      (LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler * handler)) \
    M(RemoveScriptToExecuteOnDocumentCreated, (LPCWSTR id))                                   \
    M(ExecuteScript, (LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler * handler))  \
    M(CapturePreview, (COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT format, IStream * stream,    \
                       ICoreWebView2CapturePreviewCompletedHandler * handler))                \
    M(Reload, ())                                                                             \
    M(PostWebMessageAsJson, (LPCWSTR json))                                                   \
    M(PostWebMessageAsString, (LPCWSTR text))                                                 \
    VELORIA_WV2_EVENT(M, WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler)        \
    M(CallDevToolsProtocolMethod, (LPCWSTR method, LPCWSTR parameters_json,                   \
                                   ICoreWebView2CallDevToolsProtocolMethodCompletedHandler * handler)) \
    M(get_BrowserProcessId, (UINT32 * id))                                                    \
    M(get_CanGoBack, (BOOL * can))                                                            \
    M(get_CanGoForward, (BOOL * can))                                                         \
    M(GoBack, ())                                                                             \
    M(GoForward, ())                                                                          \
    M(GetDevToolsProtocolEventReceiver,                                                       \
      (LPCWSTR event_name, ICoreWebView2DevToolsProtocolEventReceiver * *receiver))           \
    M(Stop, ())                                                                               \
    VELORIA_WV2_EVENT(M, NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler)        \
    VELORIA_WV2_EVENT(M, DocumentTitleChanged, ICoreWebView2DocumentTitleChangedEventHandler)    \
    M(get_DocumentTitle, (LPWSTR * title))                                                    \
    M(AddHostObjectToScript, (LPCWSTR name, VARIANT * object))                                \
    M(RemoveHostObjectFromScript, (LPCWSTR name))                                             \
    M(OpenDevToolsWindow, ())                                                                 \
    VELORIA_WV2_EVENT(M, ContainsFullScreenElementChanged,                                       \
                      ICoreWebView2ContainsFullScreenElementChangedEventHandler)              \
    M(get_ContainsFullScreenElement, (BOOL * contains))                                       \
    VELORIA_WV2_EVENT(M, WebResourceRequested, ICoreWebView2WebResourceRequestedEventHandler)    \
    M(AddWebResourceRequestedFilter, (LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context)) \
    M(RemoveWebResourceRequestedFilter, (LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context)) \
    VELORIA_WV2_EVENT(M, WindowCloseRequested, ICoreWebView2WindowCloseRequestedEventHandler)

// Continues directly after the base at slot 61. get_Environment leads back to the object that
// created the view, which is needed to build responses and requests when only the web view is at
// hand.
#define VELORIA_WV2_METHODS_ICoreWebView2_2(M)                                                  \
    VELORIA_WV2_EVENT(M, WebResourceResponseReceived, ICoreWebView2WebResourceResponseReceivedEventHandler) \
    M(NavigateWithWebResourceRequest, (ICoreWebView2WebResourceRequest * request))              \
    VELORIA_WV2_EVENT(M, DOMContentLoaded, ICoreWebView2DOMContentLoadedEventHandler)              \
    M(get_CookieManager, (ICoreWebView2CookieManager * *manager))                               \
    M(get_Environment, (ICoreWebView2Environment * *environment))
// The folder mapping's access kind is declared as a plain UINT32, which has the same size as the
// SDK's enumeration and so keeps the call compatible. TrySuspend answers through its completion
// handler, and needs the controller to be invisible first.
#define VELORIA_WV2_METHODS_ICoreWebView2_3(M)                                         \
    M(TrySuspend, (ICoreWebView2TrySuspendCompletedHandler * handler))                 \
    M(Resume, ())                                                                      \
    M(get_IsSuspended, (BOOL * suspended))                                             \
    M(SetVirtualHostNameToFolderMapping, (LPCWSTR host, LPCWSTR folder, UINT32 access)) \
    M(ClearVirtualHostNameToFolderMapping, (LPCWSTR host))
// Starts at slot 73 with FrameCreated, whose arguments carry an ICoreWebView2Frame. That frame
// object is what a host needs in order to receive messages from an embedded document separately
// from those of the page.
#define VELORIA_WV2_METHODS_ICoreWebView2_4(M)                           \
    VELORIA_WV2_EVENT(M, FrameCreated, ICoreWebView2FrameCreatedEventHandler) \
    VELORIA_WV2_EVENT(M, DownloadStarting, ICoreWebView2DownloadStartingEventHandler)
// Adds a single event, at slots 77 and 78. Its handler is only forward declared, so the row fixes
// the signature and the position without giving the host something to implement.
#define VELORIA_WV2_METHODS_ICoreWebView2_5(M) \
    VELORIA_WV2_EVENT(M, ClientCertificateRequested, ICoreWebView2ClientCertificateRequestedEventHandler)
// One method at slot 79. Small steps like this still need their own interface, because a runtime
// reports support per IID and the next interface counts its slots from here.
#define VELORIA_WV2_METHODS_ICoreWebView2_6(M) M(OpenTaskManagerWindow, ())
// A null settings pointer asks for default print settings. The result arrives through the
// completion handler, not from the returned HRESULT, which tells only whether the job was started.
#define VELORIA_WV2_METHODS_ICoreWebView2_7(M) \
    M(PrintToPdf, (LPCWSTR path, ICoreWebView2PrintSettings * settings, ICoreWebView2PrintToPdfCompletedHandler * handler))
// Muting and playing are independent facts: a muted document can still report that it is playing
// audio. The events carry no new value, so a handler reads the matching getter. Slots 81 to 87.
#define VELORIA_WV2_METHODS_ICoreWebView2_8(M)                                    \
    VELORIA_WV2_EVENT(M, IsMutedChanged, ICoreWebView2IsMutedChangedEventHandler)    \
    M(get_IsMuted, (BOOL * muted))                                                \
    M(put_IsMuted, (BOOL muted))                                                  \
    VELORIA_WV2_EVENT(M, IsDocumentPlayingAudioChanged,                              \
                      ICoreWebView2IsDocumentPlayingAudioChangedEventHandler)     \
    M(get_IsDocumentPlayingAudio, (BOOL * playing))
// The margin is a POINT passed by value in the setter and by pointer in the getter. The alignment
// type has no enumerators here, yet its four-byte size is what gives
// put_DefaultDownloadDialogCornerAlignment the right signature. Slots 88 to 96.
#define VELORIA_WV2_METHODS_ICoreWebView2_9(M)                                                 \
    VELORIA_WV2_EVENT(M, IsDefaultDownloadDialogOpenChanged,                                      \
                      ICoreWebView2IsDefaultDownloadDialogOpenChangedEventHandler)             \
    M(get_IsDefaultDownloadDialogOpen, (BOOL * open))                                          \
    M(OpenDefaultDownloadDialog, ())                                                           \
    M(CloseDefaultDownloadDialog, ())                                                          \
    M(get_DefaultDownloadDialogCornerAlignment, (COREWEBVIEW2_DEFAULT_DOWNLOAD_DIALOG_CORNER_ALIGNMENT * value)) \
    M(put_DefaultDownloadDialogCornerAlignment, (COREWEBVIEW2_DEFAULT_DOWNLOAD_DIALOG_CORNER_ALIGNMENT value))   \
    M(get_DefaultDownloadDialogMargin, (POINT * margin))                                       \
    M(put_DefaultDownloadDialogMargin, (POINT margin))
// Raised when a site asks for HTTP basic credentials. Its two slots are 97 and 98, and
// ICoreWebView2_11 carries on at 99.
#define VELORIA_WV2_METHODS_ICoreWebView2_10(M) \
    VELORIA_WV2_EVENT(M, BasicAuthenticationRequested, ICoreWebView2BasicAuthenticationRequestedEventHandler)
// The session id picks one attached DevTools target, such as a worker or a frame in another
// process, where the older call in the base interface talks to the page. Both share one completion
// handler type.
#define VELORIA_WV2_METHODS_ICoreWebView2_11(M)                                          \
    M(CallDevToolsProtocolMethodForSession,                                              \
      (LPCWSTR session_id, LPCWSTR method, LPCWSTR parameters_json,                      \
       ICoreWebView2CallDevToolsProtocolMethodCompletedHandler * handler))               \
    VELORIA_WV2_EVENT(M, ContextMenuRequested, ICoreWebView2ContextMenuRequestedEventHandler)
// The changed event has no text of its own, so the handler calls get_StatusBarText. Slots 102 to
// 104.
#define VELORIA_WV2_METHODS_ICoreWebView2_12(M)                                      \
    VELORIA_WV2_EVENT(M, StatusBarTextChanged, ICoreWebView2StatusBarTextChangedEventHandler) \
    M(get_StatusBarText, (LPWSTR * text))
// Slot 105, and the way to ICoreWebView2Profile. The returned profile is an owned reference that
// must be released.
#define VELORIA_WV2_METHODS_ICoreWebView2_13(M) M(get_Profile, (ICoreWebView2Profile * *profile))
// Decisions made in the certificate event are remembered for the host and certificate concerned;
// ClearServerCertificateErrorActions forgets them so the event is raised again. It finishes
// through its completion handler.
#define VELORIA_WV2_METHODS_ICoreWebView2_14(M)                                               \
    VELORIA_WV2_EVENT(M, ServerCertificateErrorDetected,                                         \
                      ICoreWebView2ServerCertificateErrorDetectedEventHandler)                \
    M(ClearServerCertificateErrorActions, (ICoreWebView2ClearServerCertificateErrorActionsCompletedHandler * handler))
// GetFavicon delivers the image through a handler because it may have to be encoded first, while
// get_FaviconUri returns at once. The URI can be an empty string when the page has no icon. Slots
// 109 to 112.
#define VELORIA_WV2_METHODS_ICoreWebView2_15(M)                                  \
    VELORIA_WV2_EVENT(M, FaviconChanged, ICoreWebView2FaviconChangedEventHandler)   \
    M(get_FaviconUri, (LPWSTR * uri))                                            \
    M(GetFavicon, (COREWEBVIEW2_FAVICON_IMAGE_FORMAT format, ICoreWebView2GetFaviconCompletedHandler * handler))
// The dialog kind is a plain 32-bit integer in place of the SDK's enumeration, with the same width
// and therefore the same call. Print goes to a printer without a dialog, and PrintToPdfStream
// hands the document to its handler as a stream instead of a file.
#define VELORIA_WV2_METHODS_ICoreWebView2_16(M)                                                     \
    M(Print, (ICoreWebView2PrintSettings * settings, ICoreWebView2PrintCompletedHandler * handler)) \
    M(ShowPrintUI, (std::uint32_t dialog_kind))                                                     \
    M(PrintToPdfStream, (ICoreWebView2PrintSettings * settings, ICoreWebView2PrintToPdfStreamCompletedHandler * handler))
// Shares memory with the page rather than copying it into a message; the JSON text travels beside
// the buffer to describe it. Slot 116.
#define VELORIA_WV2_METHODS_ICoreWebView2_17(M)                                                 \
    M(PostSharedBufferToScript, (ICoreWebView2SharedBuffer * buffer,                            \
                                 COREWEBVIEW2_SHARED_BUFFER_ACCESS access, LPCWSTR additional_json))
// Raised before a link such as mailto: is given to another program, so a handler can hold it back.
// Slots 117 and 118.
#define VELORIA_WV2_METHODS_ICoreWebView2_18(M) \
    VELORIA_WV2_EVENT(M, LaunchingExternalUriScheme, ICoreWebView2LaunchingExternalUriSchemeEventHandler)
// A hint to the runtime about how much memory an inactive view should hold on to. It is
// independent of TrySuspend, and scripts keep running. Slots 119 and 120.
#define VELORIA_WV2_METHODS_ICoreWebView2_19(M)                                      \
    M(get_MemoryUsageTargetLevel, (COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL * level))  \
    M(put_MemoryUsageTargetLevel, (COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL level))
// The id of the top-level frame, at slot 121. ICoreWebView2Frame5 has the same getter for embedded
// frames, so both can be matched by number.
#define VELORIA_WV2_METHODS_ICoreWebView2_20(M) M(get_FrameId, (UINT32 * id))
// Unlike ExecuteScript, the handler receives a result object that can also describe a script
// exception, where the older call gives just a JSON string. Slot 122.
#define VELORIA_WV2_METHODS_ICoreWebView2_21(M) \
    M(ExecuteScriptWithResult, (LPCWSTR script, ICoreWebView2ExecuteScriptWithResultCompletedHandler * handler))
// Extends the older filter with the kind of requester, so requests from workers can be matched as
// well as those of documents. The removal call has to repeat the URI, context and kinds used when
// adding, because these identify the filter; there is no token. Slots 123 and 124.
#define VELORIA_WV2_METHODS_ICoreWebView2_22(M)                                          \
    M(AddWebResourceRequestedFilterWithRequestSourceKinds,                               \
      (LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,                           \
       COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds))                            \
    M(RemoveWebResourceRequestedFilterWithRequestSourceKinds,                            \
      (LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,                           \
       COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds))

// The controller owns the view's place in the window: size, visibility, focus and lifetime. RECT
// is passed by value in put_Bounds, so the compiler applies the platform's rule for a 16-byte
// struct. Close ends the view and makes later calls fail; releasing the last reference is not a
// substitute for it. Slots 3 to 25.
#define VELORIA_WV2_METHODS_ICoreWebView2Controller(M)                                 \
    M(get_IsVisible, (BOOL * visible))                                                 \
    M(put_IsVisible, (BOOL visible))                                                   \
    M(get_Bounds, (RECT * bounds))                                                     \
    M(put_Bounds, (RECT bounds))                                                       \
    M(get_ZoomFactor, (double* factor))                                                \
    M(put_ZoomFactor, (double factor))                                                 \
    VELORIA_WV2_EVENT(M, ZoomFactorChanged, ICoreWebView2ZoomFactorChangedEventHandler)   \
    M(SetBoundsAndZoomFactor, (RECT bounds, double factor))                            \
    M(MoveFocus, (COREWEBVIEW2_MOVE_FOCUS_REASON reason))                              \
    VELORIA_WV2_EVENT(M, MoveFocusRequested, ICoreWebView2MoveFocusRequestedEventHandler) \
    VELORIA_WV2_EVENT(M, GotFocus, ICoreWebView2FocusChangedEventHandler)                 \
    VELORIA_WV2_EVENT(M, LostFocus, ICoreWebView2FocusChangedEventHandler)                \
    VELORIA_WV2_EVENT(M, AcceleratorKeyPressed, ICoreWebView2AcceleratorKeyPressedEventHandler) \
    M(get_ParentWindow, (HWND * parent))                                               \
    M(put_ParentWindow, (HWND parent))                                                 \
    M(NotifyParentWindowPositionChanged, ())                                           \
    M(Close, ())                                                                       \
    M(get_CoreWebView2, (ICoreWebView2 * *webview))
// The colour shows before a page has painted and behind pages without a background of their own.
// Windows accepts an alpha of 0 or 255 here and refuses values between. Slots 26 and 27.
#define VELORIA_WV2_METHODS_ICoreWebView2Controller2(M)       \
    M(get_DefaultBackgroundColor, (COREWEBVIEW2_COLOR * color)) \
    M(put_DefaultBackgroundColor, (COREWEBVIEW2_COLOR color))
// The scale combines the monitor's DPI with the text size setting. While
// ShouldDetectMonitorScaleChanges is on, the runtime updates the scale itself, so a host that
// wants to set its own value turns detection off first. Slots 28 to 35.
#define VELORIA_WV2_METHODS_ICoreWebView2Controller3(M)                                     \
    M(get_RasterizationScale, (double* scale))                                              \
    M(put_RasterizationScale, (double scale))                                               \
    M(get_ShouldDetectMonitorScaleChanges, (BOOL * detect))                                 \
    M(put_ShouldDetectMonitorScaleChanges, (BOOL detect))                                   \
    VELORIA_WV2_EVENT(M, RasterizationScaleChanged, ICoreWebView2RasterizationScaleChangedEventHandler) \
    M(get_BoundsMode, (COREWEBVIEW2_BOUNDS_MODE * mode))                                    \
    M(put_BoundsMode, (COREWEBVIEW2_BOUNDS_MODE mode))
// Decides whether files and other content dragged from outside the view can be dropped on it. It
// does not affect dragging within the page. Slots 36 and 37.
#define VELORIA_WV2_METHODS_ICoreWebView2Controller4(M) \
    M(get_AllowExternalDrop, (BOOL * allow))            \
    M(put_AllowExternalDrop, (BOOL allow))

// Filled in before a controller exists and passed to CreateCoreWebView2ControllerWithOptions. The
// values are taken at creation; to move a view to another profile, a new controller has to be
// created.
#define VELORIA_WV2_METHODS_ICoreWebView2ControllerOptions(M) \
    M(get_ProfileName, (LPWSTR * name))                       \
    M(put_ProfileName, (LPCWSTR name))                        \
    M(get_IsInPrivateModeEnabled, (BOOL * enabled))           \
    M(put_IsInPrivateModeEnabled, (BOOL enabled))

// The factory for controllers and responses. CreateCoreWebView2Controller returns before the
// controller exists and delivers it to the handler on the calling thread's message loop, so
// blocking that thread while waiting would never finish. CreateWebResourceResponse is synchronous
// and takes its headers as one string with lines separated by CR LF.
#define VELORIA_WV2_METHODS_ICoreWebView2Environment(M)                                     \
    M(CreateCoreWebView2Controller,                                                         \
      (HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler * handler))   \
    M(CreateWebResourceResponse, (IStream * content, int status, LPCWSTR reason_phrase,     \
                                  LPCWSTR headers, ICoreWebView2WebResourceResponse * *response)) \
    M(get_BrowserVersionString, (LPWSTR * version))                                         \
    VELORIA_WV2_EVENT(M, NewBrowserVersionAvailable, ICoreWebView2NewBrowserVersionAvailableEventHandler)
// Makes a request that ICoreWebView2_2::NavigateWithWebResourceRequest can load, for instance a
// POST with a body, which the plain Navigate cannot express. Slot 8, right after the two slots of
// the base interface's event.
#define VELORIA_WV2_METHODS_ICoreWebView2Environment2(M)                                  \
    M(CreateWebResourceRequest, (LPCWSTR uri, LPCWSTR method, IStream * content,          \
                                 LPCWSTR headers, ICoreWebView2WebResourceRequest * *request))
// A composition controller draws into a visual supplied by the host instead of a child window, and
// then needs pointer input forwarded to it, hence the pointer info factory. Slots 9 and 10.
#define VELORIA_WV2_METHODS_ICoreWebView2Environment3(M)                                         \
    M(CreateCoreWebView2CompositionController,                                                   \
      (HWND parent, ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler * handler)) \
    M(CreateCoreWebView2PointerInfo, (ICoreWebView2PointerInfo * *info))
// The provider is returned as IUnknown, so the caller asks it for the UI Automation interface it
// needs. Slot 11.
#define VELORIA_WV2_METHODS_ICoreWebView2Environment4(M) \
    M(GetAutomationProviderForWindow, (HWND window, IUnknown * *provider))
// Tells when the browser process behind the environment has ended, which is the point after which
// its user data folder can be deleted or reused. Slots 12 and 13.
#define VELORIA_WV2_METHODS_ICoreWebView2Environment5(M) \
    VELORIA_WV2_EVENT(M, BrowserProcessExited, ICoreWebView2BrowserProcessExitedEventHandler)
// Creates the settings object accepted by the Print and PrintToPdf methods of the web view. Slot
// 14.
#define VELORIA_WV2_METHODS_ICoreWebView2Environment6(M) \
    M(CreatePrintSettings, (ICoreWebView2PrintSettings * *settings))
// Returns the folder really in use, including the default one chosen when the host named none. The
// string is the caller's to free. Slot 15.
#define VELORIA_WV2_METHODS_ICoreWebView2Environment7(M) M(get_UserDataFolder, (LPWSTR * folder))
// The event says that the set of processes changed; GetProcessInfos then returns a snapshot of it.
// Slots 16 to 18.
#define VELORIA_WV2_METHODS_ICoreWebView2Environment8(M)                                 \
    VELORIA_WV2_EVENT(M, ProcessInfosChanged, ICoreWebView2ProcessInfosChangedEventHandler) \
    M(GetProcessInfos, (ICoreWebView2ProcessInfoCollection * *infos))
// The icon stream and the item kind belong to the new menu item, which is then inserted into the
// list offered by the context menu event. Slot 19.
#define VELORIA_WV2_METHODS_ICoreWebView2Environment9(M)                                 \
    M(CreateContextMenuItem, (LPCWSTR label, IStream * icon,                             \
                              COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND kind, ICoreWebView2ContextMenuItem * *item))
// The order of use is fixed: create the options, set the profile name or private mode on them,
// then pass them to one of the two creation calls. Both report through the same handler types as
// the calls without options, so existing handlers can be reused. Slots 20 to 22.
#define VELORIA_WV2_METHODS_ICoreWebView2Environment10(M)                                    \
    M(CreateCoreWebView2ControllerOptions, (ICoreWebView2ControllerOptions * *options))      \
    M(CreateCoreWebView2ControllerWithOptions,                                               \
      (HWND parent, ICoreWebView2ControllerOptions * options,                                \
       ICoreWebView2CreateCoreWebView2ControllerCompletedHandler * handler))                 \
    M(CreateCoreWebView2CompositionControllerWithOptions,                                    \
      (HWND parent, ICoreWebView2ControllerOptions * options,                                \
       ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler * handler))

// Here the host is the implementer and the runtime the caller. The getters must therefore return
// strings allocated with CoTaskMemAlloc, since the runtime frees them; a pointer into a C++ string
// would corrupt the heap. The object is read when the environment is created.
#define VELORIA_WV2_METHODS_ICoreWebView2EnvironmentOptions(M)           \
    M(get_AdditionalBrowserArguments, (LPWSTR * value))                  \
    M(put_AdditionalBrowserArguments, (LPCWSTR value))                   \
    M(get_Language, (LPWSTR * value))                                    \
    M(put_Language, (LPCWSTR value))                                     \
    M(get_TargetCompatibleBrowserVersion, (LPWSTR * value))              \
    M(put_TargetCompatibleBrowserVersion, (LPCWSTR value))               \
    M(get_AllowSingleSignOnUsingOSPrimaryAccount, (BOOL * allow))        \
    M(put_AllowSingleSignOnUsingOSPrimaryAccount, (BOOL allow))
// Unlike the Settings chain, the numbered option interfaces each derive from IUnknown, so slot
// numbering restarts at 3. An object offering several of them needs a vtable for each and a
// QueryInterface that answers every supported IID with the matching pointer.
#define VELORIA_WV2_METHODS_ICoreWebView2EnvironmentOptions2(M) \
    M(get_ExclusiveUserDataFolderAccess, (BOOL * value))        \
    M(put_ExclusiveUserDataFolderAccess, (BOOL value))
// With custom crash reporting on, crash dumps stay on the machine and are not sent by the runtime.
// It has its own IID, so an options object can leave it out, and the runtime then uses its
// default.
#define VELORIA_WV2_METHODS_ICoreWebView2EnvironmentOptions3(M) \
    M(get_IsCustomCrashReportingEnabled, (BOOL * value))        \
    M(put_IsCustomCrashReportingEnabled, (BOOL value))
// The getter has three levels of indirection: it returns an array, allocated with CoTaskMemAlloc,
// of interface pointers that each carry a reference for the caller. The setter just reads the
// array it is given. An empty set is a count of 0.
#define VELORIA_WV2_METHODS_ICoreWebView2EnvironmentOptions4(M)                                   \
    M(GetCustomSchemeRegistrations, (UINT32 * count, ICoreWebView2CustomSchemeRegistration * **schemes)) \
    M(SetCustomSchemeRegistrations, (UINT32 count, ICoreWebView2CustomSchemeRegistration * *schemes))
// Turning tracking prevention off at this level removes the feature for the whole environment and
// can shorten start-up when only known content is shown.
#define VELORIA_WV2_METHODS_ICoreWebView2EnvironmentOptions5(M) \
    M(get_EnableTrackingPrevention, (BOOL * value))             \
    M(put_EnableTrackingPrevention, (BOOL value))
// Allows browser extensions to be used in the environment's profiles. Like the other options, it
// cannot be changed for an environment that is already running.
#define VELORIA_WV2_METHODS_ICoreWebView2EnvironmentOptions6(M) \
    M(get_AreBrowserExtensionsEnabled, (BOOL * value))          \
    M(put_AreBrowserExtensionsEnabled, (BOOL value))
// The mask says which channels are candidates and the search kind says from which end they are
// tried. With STABLE | BETA and LEAST_STABLE, beta is looked for before stable.
#define VELORIA_WV2_METHODS_ICoreWebView2EnvironmentOptions7(M)          \
    M(get_ChannelSearchKind, (COREWEBVIEW2_CHANNEL_SEARCH_KIND * value)) \
    M(put_ChannelSearchKind, (COREWEBVIEW2_CHANNEL_SEARCH_KIND value))   \
    M(get_ReleaseChannels, (COREWEBVIEW2_RELEASE_CHANNELS * value))      \
    M(put_ReleaseChannels, (COREWEBVIEW2_RELEASE_CHANNELS value))
// The last option interface. Views that share a user data folder must be created with matching
// options, scroll bar style included, or creation fails.
#define VELORIA_WV2_METHODS_ICoreWebView2EnvironmentOptions8(M)      \
    M(get_ScrollBarStyle, (COREWEBVIEW2_SCROLLBAR_STYLE * value))    \
    M(put_ScrollBarStyle, (COREWEBVIEW2_SCROLLBAR_STYLE value))

// Frames of the page: each reports its own web messages and takes scripts.
#define VELORIA_WV2_METHODS_ICoreWebView2Frame(M)                                                 \
    M(get_Name, (LPWSTR * name))                                                                  \
    VELORIA_WV2_EVENT(M, NameChanged, ICoreWebView2FrameNameChangedEventHandler)                  \
    M(AddHostObjectToScriptWithOrigins,                                                           \
      (LPCWSTR name, VARIANT * object, UINT32 origins_count, LPCWSTR * origins))                  \
    M(RemoveHostObjectFromScript, (LPCWSTR name))                                                 \
    VELORIA_WV2_EVENT(M, Destroyed, ICoreWebView2FrameDestroyedEventHandler)                      \
    M(IsDestroyed, (BOOL * destroyed))
// The frame's scripts, messages and navigation events begin at slot 11, after the base frame
// interface. They act within this one frame, so a reply posted here is not seen by the parent
// page. ExecuteScript and its handler type are the same as for the page.
#define VELORIA_WV2_METHODS_ICoreWebView2Frame2(M)                                                \
    VELORIA_WV2_EVENT(M, NavigationStarting, ICoreWebView2FrameNavigationStartingEventHandler)    \
    VELORIA_WV2_EVENT(M, ContentLoading, ICoreWebView2FrameContentLoadingEventHandler)            \
    VELORIA_WV2_EVENT(M, NavigationCompleted, ICoreWebView2FrameNavigationCompletedEventHandler)  \
    VELORIA_WV2_EVENT(M, DOMContentLoaded, ICoreWebView2FrameDOMContentLoadedEventHandler)        \
    M(ExecuteScript, (LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler * handler))      \
    M(PostWebMessageAsJson, (LPCWSTR json))                                                       \
    M(PostWebMessageAsString, (LPCWSTR text))                                                     \
    VELORIA_WV2_EVENT(M, WebMessageReceived, ICoreWebView2FrameWebMessageReceivedEventHandler)
// The frame is asked before the page: its handler can settle a permission request, and otherwise
// the event goes on to the web view's handler. Slots 24 and 25.
#define VELORIA_WV2_METHODS_ICoreWebView2Frame3(M) \
    VELORIA_WV2_EVENT(M, PermissionRequested, ICoreWebView2FramePermissionRequestedEventHandler)
// Same parameters as the page version in ICoreWebView2_17, but the buffer reaches the script of
// this frame. Slot 26.
#define VELORIA_WV2_METHODS_ICoreWebView2Frame4(M)                                      \
    M(PostSharedBufferToScript, (ICoreWebView2SharedBuffer * buffer,                    \
                                 COREWEBVIEW2_SHARED_BUFFER_ACCESS access, LPCWSTR additional_json))
// Slot 27. The number identifies the frame in places where no frame object is available, such as
// process information.
#define VELORIA_WV2_METHODS_ICoreWebView2Frame5(M) M(get_FrameId, (UINT32 * id))
// Lets a host react when a document in this frame asks to capture the screen. Slots 28 and 29.
#define VELORIA_WV2_METHODS_ICoreWebView2Frame6(M) \
    VELORIA_WV2_EVENT(M, ScreenCaptureStarting, ICoreWebView2FrameScreenCaptureStartingEventHandler)
// Reports frames nested in this one. The web view's own FrameCreated covers the direct children of
// the page, so reaching deeper levels means subscribing again on each new frame. Slots 30 and 31.
#define VELORIA_WV2_METHODS_ICoreWebView2Frame7(M) \
    VELORIA_WV2_EVENT(M, FrameCreated, ICoreWebView2FrameChildFrameCreatedEventHandler)
// One argument type for both FrameCreated events. get_Frame adds a reference, and the frame object
// has to be kept alive for as long as its events are wanted.
#define VELORIA_WV2_METHODS_ICoreWebView2FrameCreatedEventArgs(M) M(get_Frame, (ICoreWebView2Frame * *frame))

// Runs while the browser waits for the answer, so the handler should decide quickly and call
// put_Handled with TRUE to keep the key from the page. There is no deferral. get_PhysicalKeyStatus
// writes a whole struct through its pointer, so the caller supplies the storage.
#define VELORIA_WV2_METHODS_ICoreWebView2AcceleratorKeyPressedEventArgs(M) \
    M(get_KeyEventKind, (COREWEBVIEW2_KEY_EVENT_KIND * kind))                 \
    M(get_VirtualKey, (UINT * key))                                           \
    M(get_KeyEventLParam, (INT * lparam))                                     \
    M(get_PhysicalKeyStatus, (COREWEBVIEW2_PHYSICAL_KEY_STATUS * status))     \
    M(get_Handled, (BOOL * handled))                                          \
    M(put_Handled, (BOOL handled))

// The shape of an event handler: one Invoke in slot 3 with the raising object and its arguments.
// Both pointers are borrowed for the duration of the call; a handler that keeps one must call
// AddRef.
#define VELORIA_WV2_HANDLER(M, Sender, Args) M(Invoke, (Sender * sender, Args * args))
// The shape of a completion handler, called once for one request. Result is pasted as written, so
// a row passes a full type, pointer star included. The error has to be checked first, because on
// failure the result can be null.
#define VELORIA_WV2_COMPLETION(M, Result) M(Invoke, (HRESULT error, Result result))

// The object passed here is borrowed, so the handler takes its own reference before it returns;
// without that the new environment would be released straight away.
#define VELORIA_WV2_METHODS_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler(M) \
    VELORIA_WV2_COMPLETION(M, ICoreWebView2Environment*)
// Serves creation with and without options. The controller must be kept by the host, since the
// view closes when its last reference goes.
#define VELORIA_WV2_METHODS_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler(M) \
    VELORIA_WV2_COMPLETION(M, ICoreWebView2Controller*)
// The string is the id of the registered script, and the one value
// RemoveScriptToExecuteOnDocumentCreated accepts. It is valid only during the call, so copy it if
// the script may be removed later. A script applies to documents created after this completion.
#define VELORIA_WV2_METHODS_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler(M) \
    VELORIA_WV2_COMPLETION(M, LPCWSTR)
// The string is the script's result as JSON, so a script that yields nothing gives the text null
// and a string result comes with quotes. Used by both the page and the frame version of
// ExecuteScript.
#define VELORIA_WV2_METHODS_ICoreWebView2ExecuteScriptCompletedHandler(M) \
    VELORIA_WV2_COMPLETION(M, LPCWSTR)
// Registered for NavigationStarting and also for FrameNavigationStarting on ICoreWebView2. The
// sender is the web view in both cases, so an object registered for both cannot tell them apart
// from its parameters.
#define VELORIA_WV2_METHODS_ICoreWebView2NavigationStartingEventHandler(M) \
    VELORIA_WV2_HANDLER(M, ICoreWebView2, ICoreWebView2NavigationStartingEventArgs)
// Likewise shared by NavigationCompleted and FrameNavigationCompleted of the web view. Frame
// objects have their own completed handler, which is only forward declared above.
#define VELORIA_WV2_METHODS_ICoreWebView2NavigationCompletedEventHandler(M) \
    VELORIA_WV2_HANDLER(M, ICoreWebView2, ICoreWebView2NavigationCompletedEventArgs)
// The sender may already be unusable when the browser process itself has exited, so calls on it
// can fail and their results need checking.
#define VELORIA_WV2_METHODS_ICoreWebView2ProcessFailedEventHandler(M) \
    VELORIA_WV2_HANDLER(M, ICoreWebView2, ICoreWebView2ProcessFailedEventArgs)
// Raised before scripts of the new document run, including those registered for document creation.
// It comes after NavigationStarting and before NavigationCompleted with the same navigation id.
#define VELORIA_WV2_METHODS_ICoreWebView2ContentLoadingEventHandler(M) \
    VELORIA_WV2_HANDLER(M, ICoreWebView2, ICoreWebView2ContentLoadingEventArgs)
// The sender is the view that asked for the window, not the new one; the new one is what the
// handler may supply through put_NewWindow.
#define VELORIA_WV2_METHODS_ICoreWebView2NewWindowRequestedEventHandler(M) \
    VELORIA_WV2_HANDLER(M, ICoreWebView2, ICoreWebView2NewWindowRequestedEventArgs)
// Belongs to ICoreWebView2_4, so registering it needs a successful QueryInterface for that
// interface first.
#define VELORIA_WV2_METHODS_ICoreWebView2DownloadStartingEventHandler(M) \
    VELORIA_WV2_HANDLER(M, ICoreWebView2, ICoreWebView2DownloadStartingEventArgs)
// The event has no data, so its second parameter is a bare IUnknown. It reports that the page
// called window.close; the host window stays open unless the host closes it.
#define VELORIA_WV2_METHODS_ICoreWebView2WindowCloseRequestedEventHandler(M) \
    VELORIA_WV2_HANDLER(M, ICoreWebView2, IUnknown)
// Called only for URIs that match a filter added with AddWebResourceRequestedFilter; registering
// the handler alone produces no events.
#define VELORIA_WV2_METHODS_ICoreWebView2WebResourceRequestedEventHandler(M) \
    VELORIA_WV2_HANDLER(M, ICoreWebView2, ICoreWebView2WebResourceRequestedEventArgs)
// Receives messages of the top-level document. Those that an embedded frame posts go to the frame
// handler below when the frame object is being listened to.
#define VELORIA_WV2_METHODS_ICoreWebView2WebMessageReceivedEventHandler(M) \
    VELORIA_WV2_HANDLER(M, ICoreWebView2, ICoreWebView2WebMessageReceivedEventArgs)
// The one handler here whose sender is the controller, because keys belong to the hosting side.
// Code that needs the web view gets it with get_CoreWebView2.
#define VELORIA_WV2_METHODS_ICoreWebView2AcceleratorKeyPressedEventHandler(M) \
    VELORIA_WV2_HANDLER(M, ICoreWebView2Controller, ICoreWebView2AcceleratorKeyPressedEventArgs)
// This and the next handler take the same arguments but differ in sender and IID, so one COM
// object cannot stand in for the other.
#define VELORIA_WV2_METHODS_ICoreWebView2FrameCreatedEventHandler(M) \
    VELORIA_WV2_HANDLER(M, ICoreWebView2, ICoreWebView2FrameCreatedEventArgs)
// The sender is the parent frame of the new one, which gives the handler the nesting without a
// further lookup.
#define VELORIA_WV2_METHODS_ICoreWebView2FrameChildFrameCreatedEventHandler(M) \
    VELORIA_WV2_HANDLER(M, ICoreWebView2Frame, ICoreWebView2FrameCreatedEventArgs)
// The arguments are the same type as for page messages, so the code that decodes a message can be
// shared; the sender tells which frame spoke.
#define VELORIA_WV2_METHODS_ICoreWebView2FrameWebMessageReceivedEventHandler(M) \
    VELORIA_WV2_HANDLER(M, ICoreWebView2Frame, ICoreWebView2WebMessageReceivedEventArgs)
// Marks the moment to drop the host's reference to the frame, as later calls on it fail. The
// arguments carry no data.
#define VELORIA_WV2_METHODS_ICoreWebView2FrameDestroyedEventHandler(M) \
    VELORIA_WV2_HANDLER(M, ICoreWebView2Frame, IUnknown)
// A separate interface from the page's ContentLoading handler because the sender is a frame,
// although the argument type is shared.
#define VELORIA_WV2_METHODS_ICoreWebView2FrameContentLoadingEventHandler(M) \
    VELORIA_WV2_HANDLER(M, ICoreWebView2Frame, ICoreWebView2ContentLoadingEventArgs)

// ---- the interfaces: name, parent, IID; parents come before children --------

#define VELORIA_WV2_INTERFACES(X)                                                                      \
    X(ICoreWebView2Deferral, IUnknown, "c10e7f7b-b585-46f0-a623-8befbf3e4ee0")                         \
    X(ICoreWebView2HttpHeadersCollectionIterator, IUnknown, "0702fc30-f43b-47bb-ab52-a42cb552ad9f")    \
    X(ICoreWebView2HttpRequestHeaders, IUnknown, "e86cac0e-5523-465c-b536-8fb9fc8c8c60")               \
    X(ICoreWebView2HttpResponseHeaders, IUnknown, "03c5ff5a-9b45-4a88-881c-89a9f328619c")              \
    X(ICoreWebView2WebResourceRequest, IUnknown, "97055cd4-512c-4264-8b5f-e3f446cea6a5")               \
    X(ICoreWebView2WebResourceResponse, IUnknown, "aafcc94f-fa27-48fd-97df-830ef75aaec9")              \
    X(ICoreWebView2WebResourceRequestedEventArgs, IUnknown, "453e667f-12c7-49d4-be6d-ddbe7956f57a")    \
    X(ICoreWebView2WebMessageReceivedEventArgs, IUnknown, "0f99a40c-e962-4207-9e92-e3d542eff849")      \
    X(ICoreWebView2NavigationStartingEventArgs, IUnknown, "5b495469-e119-438a-9b18-7604f25f2e49")      \
    X(ICoreWebView2NewWindowRequestedEventArgs, IUnknown, "34acb11c-fc37-4418-9132-f9c21d1eafb9")      \
    X(ICoreWebView2NavigationCompletedEventArgs, IUnknown, "30d68b7d-20d9-4752-a9ca-ec8448fbb5c1")     \
    X(ICoreWebView2NavigationCompletedEventArgs2, ICoreWebView2NavigationCompletedEventArgs,           \
      "fdf8b738-ee1e-4db2-a329-8d7d7b74d792")                                                          \
    X(ICoreWebView2ContentLoadingEventArgs, IUnknown, "0c8a1275-9b6b-4901-87ad-70df25bafa6e")          \
    X(ICoreWebView2ObjectCollectionView, IUnknown, "0f36fd87-4f69-4415-98da-888f89fb9a33")             \
    X(ICoreWebView2File, IUnknown, "f2c19559-6bc1-4583-a757-90021be9afec")                             \
    X(ICoreWebView2WebMessageReceivedEventArgs2, ICoreWebView2WebMessageReceivedEventArgs,             \
      "06fc7ab7-c90c-4297-9389-33ca01cf6d5e")                                                          \
    X(ICoreWebView2ProcessFailedEventArgs, IUnknown, "8155a9a4-1474-4a86-8cae-151b0fa6b8ca")           \
    X(ICoreWebView2DownloadStartingEventArgs, IUnknown, "e99bbe21-43e9-4544-a732-282764eafa60")        \
    X(ICoreWebView2Settings, IUnknown, "e562e4f0-d7fa-43ac-8d71-c05150499f00")                         \
    X(ICoreWebView2Settings2, ICoreWebView2Settings, "ee9a0f68-f46c-4e32-ac23-ef8cac224d2a")           \
    X(ICoreWebView2Settings3, ICoreWebView2Settings2, "fdb5ab74-af33-4854-84f0-0a631deb5eba")          \
    X(ICoreWebView2Settings4, ICoreWebView2Settings3, "cb56846c-4168-4d53-b04f-03b6d6796ff2")          \
    X(ICoreWebView2Settings5, ICoreWebView2Settings4, "183e7052-1d03-43a0-ab99-98e043b66b39")          \
    X(ICoreWebView2Settings6, ICoreWebView2Settings5, "11cb3acd-9bc8-43b8-83bf-f40753714f87")          \
    X(ICoreWebView2Settings7, ICoreWebView2Settings6, "488dc902-35ef-42d2-bc7d-94b65c4bc49c")          \
    X(ICoreWebView2Settings8, ICoreWebView2Settings7, "9e6b0e8f-86ad-4e81-8147-a9b5edb68650")          \
    X(ICoreWebView2Settings9, ICoreWebView2Settings8, "0528a73b-e92d-49f4-927a-e547dddaa37d")          \
    X(ICoreWebView2Profile, IUnknown, "79110ad3-cd5d-4373-8bc3-c60658f17a5f")                          \
    X(ICoreWebView2, IUnknown, "76eceacb-0462-4d94-ac83-423a6793775e")                                 \
    X(ICoreWebView2_2, ICoreWebView2, "9e8f0cf8-e670-4b5e-b2bc-73e061e3184c")                          \
    X(ICoreWebView2_3, ICoreWebView2_2, "a0d6df20-3b92-416d-aa0c-437a9c727857")                        \
    X(ICoreWebView2_4, ICoreWebView2_3, "20d02d59-6df2-42dc-bd06-f98a694b1302")                        \
    X(ICoreWebView2_5, ICoreWebView2_4, "bedb11b8-d63c-11eb-b8bc-0242ac130003")                        \
    X(ICoreWebView2_6, ICoreWebView2_5, "499aadac-d92c-4589-8a75-111bfc167795")                        \
    X(ICoreWebView2_7, ICoreWebView2_6, "79c24d83-09a3-45ae-9418-487f32a58740")                        \
    X(ICoreWebView2_8, ICoreWebView2_7, "e9632730-6e1e-43ab-b7b8-7b2c9e62e094")                        \
    X(ICoreWebView2_9, ICoreWebView2_8, "4d7b2eab-9fdc-468d-b998-a9260b5ed651")                        \
    X(ICoreWebView2_10, ICoreWebView2_9, "b1690564-6f5a-4983-8e48-31d1143fecdb")                       \
    X(ICoreWebView2_11, ICoreWebView2_10, "0be78e56-c193-4051-b943-23b460c08bdb")                      \
    X(ICoreWebView2_12, ICoreWebView2_11, "35d69927-bcfa-4566-9349-6b3e0d154cac")                      \
    X(ICoreWebView2_13, ICoreWebView2_12, "f75f09a8-667e-4983-88d6-c8773f315e84")                      \
    X(ICoreWebView2_14, ICoreWebView2_13, "6daa4f10-4a90-4753-8898-77c5df534165")                      \
    X(ICoreWebView2_15, ICoreWebView2_14, "517b2d1d-7dae-4a66-a4f4-10352ffb9518")                      \
    X(ICoreWebView2_16, ICoreWebView2_15, "0eb34dc9-9f91-41e1-8639-95cd5943906b")                      \
    X(ICoreWebView2_17, ICoreWebView2_16, "702e75d4-fd44-434d-9d70-1a68a6b1192a")                      \
    X(ICoreWebView2_18, ICoreWebView2_17, "7a626017-28be-49b2-b865-3ba2b3522d90")                      \
    X(ICoreWebView2_19, ICoreWebView2_18, "6921f954-79b0-437f-a997-c85811897c68")                      \
    X(ICoreWebView2_20, ICoreWebView2_19, "b4bc1926-7305-11ee-b962-0242ac120002")                      \
    X(ICoreWebView2_21, ICoreWebView2_20, "c4980dea-587b-43b9-8143-3ef3bf552d95")                      \
    X(ICoreWebView2_22, ICoreWebView2_21, "db75dfc7-a857-4632-a398-6969dde26c0a")                      \
    X(ICoreWebView2Controller, IUnknown, "4d00c0d1-9434-4eb6-8078-8697a560334f")                       \
    X(ICoreWebView2Controller2, ICoreWebView2Controller, "c979903e-d4ca-4228-92eb-47ee3fa96eab")       \
    X(ICoreWebView2Controller3, ICoreWebView2Controller2, "f9614724-5d2b-41dc-aef7-73d62b51543b")      \
    X(ICoreWebView2Controller4, ICoreWebView2Controller3, "97d418d5-a426-4e49-a151-e1a10f327d9e")      \
    X(ICoreWebView2ControllerOptions, IUnknown, "12aae616-8ccb-44ec-bcb3-eb1831881635")                \
    X(ICoreWebView2Environment, IUnknown, "b96d755e-0319-4e92-a296-23436f46a1fc")                      \
    X(ICoreWebView2Environment2, ICoreWebView2Environment, "41f3632b-5ef4-404f-ad82-2d606c5a9a21")     \
    X(ICoreWebView2Environment3, ICoreWebView2Environment2, "80a22ae3-be7c-4ce2-afe1-5a50056cdeeb")    \
    X(ICoreWebView2Environment4, ICoreWebView2Environment3, "20944379-6dcf-41d6-a0a0-abc0fc50de0d")    \
    X(ICoreWebView2Environment5, ICoreWebView2Environment4, "319e423d-e0d7-4b8d-9254-ae9475de9b17")    \
    X(ICoreWebView2Environment6, ICoreWebView2Environment5, "e59ee362-acbd-4857-9a8e-d3644d9459a9")    \
    X(ICoreWebView2Environment7, ICoreWebView2Environment6, "43c22296-3bbd-43a4-9c00-5c0df6dd29a2")    \
    X(ICoreWebView2Environment8, ICoreWebView2Environment7, "d6eb91dd-c3d2-45e5-bd29-6dc2bc4de9cf")    \
    X(ICoreWebView2Environment9, ICoreWebView2Environment8, "f06f41bf-4b5a-49d8-b9f6-fa16cd29f274")    \
    X(ICoreWebView2Environment10, ICoreWebView2Environment9, "ee0eb9df-6f12-46ce-b53f-3f47b9c928e0")   \
    X(ICoreWebView2EnvironmentOptions, IUnknown, "2fde08a8-1e9a-4766-8c05-95a9ceb9d1c5")               \
    X(ICoreWebView2EnvironmentOptions2, IUnknown, "ff85c98a-1ba7-4a6b-90c8-2b752c89e9e2")              \
    X(ICoreWebView2EnvironmentOptions3, IUnknown, "4a5c436e-a9e3-4a2e-89c3-910d3513f5cc")              \
    X(ICoreWebView2EnvironmentOptions4, IUnknown, "ac52d13f-0d38-475a-9dca-876580d6793e")              \
    X(ICoreWebView2EnvironmentOptions5, IUnknown, "0ae35d64-c47f-4464-814e-259c345d1501")              \
    X(ICoreWebView2EnvironmentOptions6, IUnknown, "57d29cc3-c84f-42a0-b0e2-effbd5e179de")              \
    X(ICoreWebView2EnvironmentOptions7, IUnknown, "c48d539f-e39f-441c-ae68-1f66e570bdc5")              \
    X(ICoreWebView2EnvironmentOptions8, IUnknown, "7c7ecf51-e918-5caf-853c-e9a2bcc27775")              \
    X(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, IUnknown,                            \
      "4e8a3389-c9d8-4bd2-b6b5-124fee6cc14d")                                                          \
    X(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, IUnknown,                             \
      "6c4819f3-c9b7-4260-8127-c9f5bde7f68c")                                                          \
    X(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, IUnknown,                      \
      "b99369f3-9b11-47b5-bc6f-8e7895fcea17")                                                          \
    X(ICoreWebView2ExecuteScriptCompletedHandler, IUnknown, "49511172-cc67-4bca-9923-137112f4c4cc")    \
    X(ICoreWebView2NavigationStartingEventHandler, IUnknown, "9adbe429-f36d-432b-9ddc-f8881fbd76e3")   \
    X(ICoreWebView2ContentLoadingEventHandler, IUnknown, "364471e7-f2be-4910-bdba-d72077d51c4b")       \
    X(ICoreWebView2NewWindowRequestedEventHandler, IUnknown, "d4c185fe-c81c-4989-97af-2d3fa7ab5651")   \
    X(ICoreWebView2NavigationCompletedEventHandler, IUnknown, "d33a35bf-1c49-4f98-93ab-006e0533fe1c")  \
    X(ICoreWebView2ProcessFailedEventHandler, IUnknown, "79e0aea4-990b-42d9-aa1d-0fcc2e5bc7f1")        \
    X(ICoreWebView2DownloadStartingEventHandler, IUnknown, "efedc989-c396-41ca-83f7-07f845a55724")     \
    X(ICoreWebView2WindowCloseRequestedEventHandler, IUnknown, "5c19e9e0-092f-486b-affa-ca8231913039") \
    X(ICoreWebView2WebResourceRequestedEventHandler, IUnknown, "ab00b74c-15f1-4646-80e8-e76341d25d71") \
    X(ICoreWebView2WebMessageReceivedEventHandler, IUnknown, "57213f19-00e6-49fa-8e07-898ea01ecbd2")    \
    X(ICoreWebView2AcceleratorKeyPressedEventArgs, IUnknown, "9f760f8a-fb79-42be-9990-7b56900fa9c7")   \
    X(ICoreWebView2AcceleratorKeyPressedEventHandler, IUnknown,                                        \
      "b29c7e28-fa79-41a8-8e44-65811c76dcb2")                                                          \
    X(ICoreWebView2Frame, IUnknown, "f1131a5e-9ba9-11eb-a8b3-0242ac130003")                            \
    X(ICoreWebView2Frame2, ICoreWebView2Frame, "7a6a5834-d185-4dbf-b63f-4a9bc43107d4")                 \
    X(ICoreWebView2Frame3, ICoreWebView2Frame2, "b50d82cc-cc28-481d-9614-cb048895e6a0")                \
    X(ICoreWebView2Frame4, ICoreWebView2Frame3, "188782dc-92aa-4732-ab3c-fcc59f6f68b9")                \
    X(ICoreWebView2Frame5, ICoreWebView2Frame4, "99d199c4-7305-11ee-b962-0242ac120002")                \
    X(ICoreWebView2Frame6, ICoreWebView2Frame5, "0de611fd-31e9-5ddc-9d71-95eda26eff32")                \
    X(ICoreWebView2Frame7, ICoreWebView2Frame6, "3598cfa2-d85d-5a9f-9228-4dde1f59ec64")                \
    X(ICoreWebView2FrameCreatedEventArgs, IUnknown, "4d6e7b5e-9baa-11eb-a8b3-0242ac130003")            \
    X(ICoreWebView2FrameCreatedEventHandler, IUnknown, "38059770-9baa-11eb-a8b3-0242ac130003")         \
    X(ICoreWebView2FrameChildFrameCreatedEventHandler, IUnknown, "569e40e7-46b7-563d-83ae-1073155664d7") \
    X(ICoreWebView2FrameWebMessageReceivedEventHandler, IUnknown, "e371e005-6d1d-4517-934b-a8f1629c62a5") \
    X(ICoreWebView2FrameDestroyedEventHandler, IUnknown, "59dd7b4c-9baa-11eb-a8b3-0242ac130003")       \
    X(ICoreWebView2FrameContentLoadingEventHandler, IUnknown, "0d6156f2-d332-49a7-9e03-7d8f2feeee54")

// Names the interfaces before the first definition, because method lists refer to types that come
// later in the table: ICoreWebView2_2 mentions ICoreWebView2Environment, which is defined well
// after it. Parent and Iid are accepted but unused, so the same table fits this macro.
#define VELORIA_WV2_FORWARD(Name, Parent, Iid) struct Name;
// Only pointers are covered by this step. A base class must be complete, so the definitions that
// follow still depend on parents standing before children in the table.
VELORIA_WV2_INTERFACES(VELORIA_WV2_FORWARD)
#undef VELORIA_WV2_FORWARD

#define VELORIA_WV2_PURE(name, params) virtual HRESULT STDMETHODCALLTYPE name params = 0;
#define VELORIA_WV2_DECLARE(Name, Parent, Iid) \
    struct Name : Parent {                     \
        VELORIA_WV2_METHODS_##Name(VELORIA_WV2_PURE) \
    };
VELORIA_WV2_INTERFACES(VELORIA_WV2_DECLARE)
#undef VELORIA_WV2_DECLARE
#undef VELORIA_WV2_PURE

}  // namespace veloria::host::wv2

// The IID of each declared interface: iid_of<ICoreWebView2>.
namespace veloria::host::win32 {
// A specialization has to be written in the namespace of its primary template, which is why wv2 is
// left for a moment here. constexpr makes parse_iid run at compile time, and inline lets many
// source files include this header without duplicate definitions.
#define VELORIA_WV2_IID(Name, Parent, Iid) \
    template <>                            \
    inline constexpr GUID iid_of<wv2::Name> = parse_iid(Iid);
// Needs to stand before the first use of iid_of for one of these types. A use before it would
// instantiate the general template, and a later specialization would then be an error.
VELORIA_WV2_INTERFACES(VELORIA_WV2_IID)
#undef VELORIA_WV2_IID
}  // namespace veloria::host::win32

namespace veloria::host::wv2 {

// ---- description of the declarations, for the ABI test -----------------------

struct MethodSlot {
    // Views a string literal made from the macro argument, so it stays valid for the whole run and
    // needs no owner.
    std::string_view name;
    std::size_t slot;  // vtable index the compiler gave the method
};

// One row of the interface table as the compiler saw it. The text views point at literals, while
// the method vector is owned, so records can be copied and returned freely.
struct InterfaceRecord {
    std::string_view name;
    // The name of the direct parent, IUnknown at the root of a chain. Following it from record to
    // record gives the full inheritance, since methods lists own methods only.
    std::string_view parent;
    // The text as written in the table. Kept beside the parsed GUID below, it lets a reader of the
    // record compare the two and so check parse_iid as well.
    std::string_view iid_text;
    GUID iid;
    std::vector<MethodSlot> methods;  // own methods, in declaration order
};

// One enumerator with the enumeration it belongs to, both by name.
struct EnumeratorRecord {
    std::string_view enum_name;
    std::string_view name;
    // Wide enough for any 32-bit value without a sign change: the ALL request source kind is
    // recorded as 4294967295, not as -1.
    std::uint64_t value;
};

// The vtable slot of a virtual member function, read from the pointer to
// member as the Itanium C++ ABI (GCC, Clang, MinGW) lays it out: the first word
// is 1 + the byte offset of the slot.
template <class F>
std::size_t vtable_slot(F member) {
    // In the Itanium layout a pointer to member function is two words, a slot description and an
    // adjustment of this. A compiler with another layout, such as one word, stops here with an
    // error instead of yielding wrong slot numbers.
    static_assert(sizeof(F) == 2 * sizeof(std::uintptr_t));
    std::uintptr_t words[2];
    // Copying the bytes is the permitted way to look inside a pointer to member; a cast to an
    // integer is not available for it. The second word is copied too but not used.
    std::memcpy(words, &member, sizeof words);
    // The added 1 marks a virtual function, so the argument must point to one. Complete of
    // ICoreWebView2Deferral follows three IUnknown methods: with 8-byte pointers its offset is 24,
    // the first word is 25, and (25 - 1) / 8 gives slot 3.
    return (words[0] - 1) / sizeof(void*);
}

// Builds the description afresh on each call from the table and method lists that produced the
// declarations. The records come in table order, so a parent's record is in the result before
// those of its children.
inline std::vector<InterfaceRecord> declared_interfaces() {
    std::vector<InterfaceRecord> out;
// Turns a method row into one braced MethodSlot, with the comma that separates it from the next.
// The parameter list is dropped, since the name alone identifies a member; that works because no
// interface in the lists declares two methods with the same name.
#define VELORIA_WV2_SLOT(name, params) {#name, vtable_slot(&Self::name)},
// The method lists pass on a method's name but not its interface, so the alias Self supplies it.
// The braces give each record a scope of its own; without them the second alias would conflict
// with the first. Name is stringized, so the record holds the spelling from the table.
#define VELORIA_WV2_RECORD(Name, Parent, Iid)                                            \
    {                                                                                    \
        using Self = Name;                                                               \
        out.push_back({#Name, #Parent, Iid, iid_of<Name>,                                \
                       {VELORIA_WV2_METHODS_##Name(VELORIA_WV2_SLOT)}});                 \
    }
    // Expands to one block with one push_back per interface, which is why a new table row shows up
    // in the result without a change to this function.
    VELORIA_WV2_INTERFACES(VELORIA_WV2_RECORD)
#undef VELORIA_WV2_RECORD
#undef VELORIA_WV2_SLOT
    return out;
}

// Does for enumerations what declared_interfaces does for interfaces. It walks VELORIA_WV2_ENUMS,
// so the enumerations declared without values have no entries in the result.
inline std::vector<EnumeratorRecord> declared_enumerators() {
    std::vector<EnumeratorRecord> out;
// Reads the declared enumerator itself and leaves the value argument unused, so the record shows
// what the compiler assigned. enum_name is not a parameter but the local variable set by the macro
// below, which must therefore surround this one.
#define VELORIA_WV2_ENUMERATOR_RECORD(name, value) \
    out.push_back({enum_name, #name, static_cast<std::uint64_t>(name)});
// The block keeps enum_name local to one enumeration, so the next expansion can declare it again.
// Pasting Name onto the list prefix picks the matching values.
#define VELORIA_WV2_ENUM_RECORD(Name)                                 \
    {                                                                 \
        std::string_view enum_name = #Name;                           \
        VELORIA_WV2_ENUM_##Name(VELORIA_WV2_ENUMERATOR_RECORD)        \
    }
    // Gives the enumerators grouped by enumeration, in the order of the lists;
    // COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL with value 0 is the first record.
    VELORIA_WV2_ENUMS(VELORIA_WV2_ENUM_RECORD)
#undef VELORIA_WV2_ENUM_RECORD
#undef VELORIA_WV2_ENUMERATOR_RECORD
    return out;
}

}  // namespace veloria::host::wv2
