#include "stand_in_com.hpp"

#include <cstdlib>
#include <cstring>

#include "stand_in_control.h"

namespace veloria::standin {
namespace {

// A function-local static is built on first use, so a journal call made during static
// initialisation still finds a constructed string.
std::string& journal_text() {
    static std::string text;
    return text;
}

constexpr UINT kRunTask = WM_APP + 0x57;

// Everything but kRunTask must reach DefWindowProcW, including the messages sent while the window
// is being created; answering those with 0 would make the creation fail.
LRESULT CALLBACK dispatcher_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kRunTask) {
        // Takes back the ownership that post released into lparam. Holding it before the call
        // frees the task even if it throws.
        std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(lparam));
        (*task)();
        return 0;
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

HWND dispatcher() {
    // The window is thread_local because a window's messages are delivered to the thread that
    // created it; each posting thread gets its own on first use. The class is registered once per
    // process, so on a second thread RegisterClassW fails and the existing class serves.
    thread_local HWND window = [] {
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = dispatcher_proc;
        window_class.hInstance = ::GetModuleHandleW(nullptr);
        window_class.lpszClassName = L"VeloriaStandInDispatcher";
        ::RegisterClassW(&window_class);
        return ::CreateWindowExW(0, L"VeloriaStandInDispatcher", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 ::GetModuleHandleW(nullptr), nullptr);
    }();
    return window;
}

}  // namespace

// One call makes one line: dump() without an indent writes no line breaks and escapes those inside
// strings.
void journal(const std::string& call, json args) { journal_text() += call + " " + args.dump() + "\n"; }

std::string text(LPCWSTR value) { return value == nullptr ? std::string() : host::win32::narrow(value); }

Config& config() {
    static Config settings = [] {
        Config c;
        if (const char* variant = std::getenv("VELORIA_STANDIN")) {
            c.runtime_missing = std::strcmp(variant, "missing") == 0;
            c.legacy = std::strcmp(variant, "legacy") == 0;
        }
        // "<call>=<hex code>[;completion]"
        if (const char* failure = std::getenv("VELORIA_STANDIN_FAIL")) {
            const std::string text = failure;
            // With "WebView.AddScriptToExecuteOnDocumentCreated=80004005;completion" the part
            // before '=' becomes the key, strtoul stops at the ';' and yields 0x80004005, and
            // in_completion turns true. Text without '=' is ignored.
            const auto equals = text.find('=');
            if (equals != std::string::npos) {
                InjectedFailure chosen;
                // The unsigned parse matters: failure codes have the top bit set, and strtol would
                // clamp them to 0x7FFFFFFF where long has 32 bits.
                chosen.code = static_cast<HRESULT>(std::strtoul(text.c_str() + equals + 1, nullptr, 16));
                chosen.in_completion = text.find(";completion", equals) != std::string::npos;
                c.failures[text.substr(0, equals)] = chosen;
            }
        }
        return c;
    }();
    return settings;
}

// An entry fails either the call itself or its completion, never both. This one answers S_OK for
// an entry meant for the completion, and injected_completion does the reverse.
HRESULT injected_failure(const std::string& call) {
    const auto found = config().failures.find(call);
    return found == config().failures.end() || found->second.in_completion ? S_OK : found->second.code;
}

HRESULT injected_completion(const std::string& call) {
    const auto found = config().failures.find(call);
    return found == config().failures.end() || !found->second.in_completion ? S_OK : found->second.code;
}

void post(std::function<void()> task) {
    auto owned = std::make_unique<std::function<void()>>(std::move(task));
    // Ownership passes to the message only once it is queued. If posting fails, owned still
    // deletes the task, which then never runs, and the caller is not told.
    if (::PostMessageW(dispatcher(), kRunTask, 0, reinterpret_cast<LPARAM>(owned.get()))) owned.release();
}

HRESULT EventList::add(const char* event, IUnknown* handler, EventRegistrationToken* token) {
    journal(std::string("add_") + event);
    // A chosen failure comes before the pointer checks, so it is returned even for a null handler,
    // and nothing is registered.
    if (const HRESULT failure = injected_failure(std::string("add_") + event); FAILED(failure)) return failure;
    if (handler == nullptr || token == nullptr) return E_POINTER;
    // Tokens count upwards and are not reused after a removal, so an old token cannot remove a
    // newer handler.
    token->value = next_++;
    handlers_.push_back({token->value, ComPtr<IUnknown>::retain(handler)});
    return S_OK;
}

HRESULT EventList::remove(const char* event, EventRegistrationToken token) {
    journal(std::string("remove_") + event);
    // A token that matches no entry removes nothing, and the call still succeeds.
    std::erase_if(handlers_, [&](const Entry& e) { return e.token == token.value; });
    return S_OK;
}

}  // namespace veloria::standin

using namespace veloria::standin;

STANDIN_API void standin_set_runtime_missing(int missing) { config().runtime_missing = missing != 0; }
STANDIN_API void standin_set_legacy(int legacy) { config().legacy = legacy != 0; }
// The pointer looks into the live journal string: the next journalled call or a clear may
// invalidate it, so callers should copy the text first.
STANDIN_API const char* standin_journal(void) { return journal_text().c_str(); }
STANDIN_API void standin_clear_journal(void) { journal_text().clear(); }
STANDIN_API void standin_fail_call(const char* call, long code, int in_completion) {
    // A second entry for the same call replaces the first, including its choice between call and
    // completion.
    if (call != nullptr) config().failures[call] = {static_cast<HRESULT>(code), in_completion != 0};
}
STANDIN_API void standin_clear_failures(void) { config().failures.clear(); }
