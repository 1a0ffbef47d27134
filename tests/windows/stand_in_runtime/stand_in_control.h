/* The stand-in runtime's control API, for the test harness only: it plays the
 * runtime's and the page's side and exposes the journal of every call the
 * host made. Strings out of the stand-in stay valid until the next call. */
#pragma once

#include <windows.h>

#include <stddef.h>

#ifdef VELORIA_STANDIN_BUILD
#define STANDIN_API extern "C" __declspec(dllexport)
#else
#define STANDIN_API extern "C" __declspec(dllimport)
#endif

/* Runtime variants; the environment variable VELORIA_STANDIN ("missing",
 * "legacy") sets the same for a whole process. */
STANDIN_API void standin_set_runtime_missing(int missing);
/* A runtime without the newer interfaces: environment 1..9, controller 1..3,
 * web view 1..12 (no profile, no request source kinds), settings 1..3. */
STANDIN_API void standin_set_legacy(int legacy);

/* Failure injection. Every later call named `call`, as the journal names it
 * ("WebView.Navigate", "add_WebMessageReceived", "CreateCoreWebView2EnvironmentWithOptions"),
 * fails with `code`; with `in_completion` the call itself succeeds and its
 * asynchronous completion reports `code` instead. The environment variable
 * VELORIA_STANDIN_FAIL="<call>=<hex code>" or "<call>=<hex code>;completion"
 * sets one for a whole process. */
STANDIN_API void standin_fail_call(const char* call, long code, int in_completion);
STANDIN_API void standin_clear_failures(void);

/* Every call, one line each: "<Interface>.<method> <JSON array of arguments>". */
STANDIN_API const char* standin_journal(void);
STANDIN_API void standin_clear_journal(void);

/* The page of the top-level document at `source` posts `text` as a string
 * through window.chrome.webview.postMessage. Returns the number of handlers
 * that received it. */
STANDIN_API int standin_post_web_message(const wchar_t* source, const wchar_t* text);

/* Frames of the page. A frame `id` > 0 is created inside `parent` (0: the
 * top-level document) and reported to the host; returns its id, or -1 when
 * there is no web view or no such parent. The others return the number of
 * host handlers that heard, or -1 for an unknown frame. Scripts the host runs
 * in a frame are journalled as "Frame.ExecuteScript [<id>, <script>]". */
STANDIN_API int standin_frame_created(int parent, const wchar_t* name);
STANDIN_API int standin_post_frame_web_message(int frame, const wchar_t* source, const wchar_t* text);
STANDIN_API int standin_frame_navigated(int frame); /* a new document committed in the frame */
STANDIN_API int standin_frame_destroyed(int frame);

/* A request from the page. `headers` holds "Name: value" lines joined by
 * CRLF. Returns the response status, 0 when no filter matched or no handler
 * answered (the request would go to the network), -1 on a stand-in fault.
 * Waits, running the message loop, for a deferred answer. */
STANDIN_API int standin_request(const wchar_t* uri, const wchar_t* method, const wchar_t* headers,
                                const void* body, size_t body_size);
STANDIN_API const char* standin_response_reason(void);
STANDIN_API const char* standin_response_headers(void); /* "Name: value\n" lines, in order */
STANDIN_API const unsigned char* standin_response_body(size_t* size);

/* Page-side requests; each returns what the host's handlers left in the
 * event arguments. */
STANDIN_API int standin_navigation_starting(const wchar_t* uri); /* 1: cancelled */
enum { STANDIN_HANDLED = 1, STANDIN_NEW_WINDOW_SET = 2, STANDIN_CANCELLED = 4 };
STANDIN_API int standin_new_window_requested(const wchar_t* uri);
STANDIN_API int standin_download_starting(const wchar_t* uri, const wchar_t* proposed_path);
STANDIN_API const char* standin_download_path(void);
STANDIN_API int standin_close_requested(void); /* handlers invoked */

/* The top-level navigation to `uri` starts, shows the runtime's error page
 * and then fails with the runtime's web error status
 * (COREWEBVIEW2_WEB_ERROR_STATUS); a null `uri` fails the navigation already
 * under way. Returns the handlers of the completion, -1
 * when the navigation was cancelled or there is no view. */
STANDIN_API int standin_navigation_failed(const wchar_t* uri, int web_error_status);
/* The page calls window.stop() after its document loaded: the navigation
 * completes unsuccessfully, CONNECTION_ABORTED with HTTP status 200. */
STANDIN_API int standin_page_stopped(void);
/* One of the runtime's processes ends (COREWEBVIEW2_PROCESS_FAILED_KIND).
 * Returns the number of handlers that heard of it. The browser process's
 * exit closes the controller and its web view (and the environment's
 * browser) before the handlers hear of it. */
STANDIN_API int standin_process_failed(int kind);
/* A script keeps the renderer busy: RENDER_PROCESS_UNRESPONSIVE now and every
 * `interval_ms` after, on this thread's message loop, until called with 0. */
STANDIN_API int standin_renderer_busy(int busy, unsigned interval_ms);

/* The most recent controller: 1 closed, 0 open, -1 none. */
STANDIN_API int standin_web_view_closed(void);
/* What ExecuteScript of the most recent web view returns now (journalled). */
STANDIN_API long standin_try_execute_script(void);
/* Whether the page of the most recent web view is visible (its
 * document.visibilityState), which only the controller's IsVisible drives
 * for a child window; -1 when there is no open controller. */
STANDIN_API int standin_page_visible(void);

/* A key the runtime offers the host before the page sees it, as
 * AcceleratorKeyPressed (COREWEBVIEW2_KEY_EVENT_KIND, virtual key, the key
 * message's lParam). Returns 1 when a handler marked it handled (the page
 * would not see it), 0 when not, -1 when there is no controller. */
STANDIN_API int standin_accelerator_key(int kind, unsigned virtual_key, int lparam);

/* The window the controller was created in, or null. */
STANDIN_API HWND standin_controller_parent(void);

/* Drops. The web view's own child window lies over the host's window with a
 * drop registration of its own (AllowExternalDrop decides whether it takes
 * files); its handle, or null. */
STANDIN_API HWND standin_web_view_window(void);
/* An outside drag of files (`paths`: NUL-separated, ending in an empty one)
 * at screen point `at`, delivered as OLE would: to the window there. Returns
 * the drop effect the runtime's target answered (DROPEFFECT_*), -2 when the
 * window at the point is not the web view's own, -1 on a failure. An
 * accepted drop goes to the page: standin_page_drop lists its files. */
enum { STANDIN_DRAG_ENTER = 0, STANDIN_DRAG_OVER = 1, STANDIN_DRAG_DROP = 2, STANDIN_DRAG_LEAVE = 3 };
STANDIN_API int standin_drag_files(int kind, POINT at, const wchar_t* paths);
STANDIN_API const wchar_t* standin_page_drop(size_t index);
/* The top-level document posts `json` (not a string) with
 * postMessageWithAdditionalObjects, handing over files at `paths`
 * (NUL-separated, ending in an empty one; null for none). */
STANDIN_API int standin_post_web_message_with_files(const wchar_t* source, const wchar_t* json, const wchar_t* paths);
