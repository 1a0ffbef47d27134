/*
 * Runs the main thread's event loop and feeds it work through a message-only window. post queues a
 * task under a mutex and post_delayed ties one to a timer; both come back through message_proc,
 * which finds the backend in the window's user data. create_event_loop has to succeed before
 * windows can be created or delays set, while tasks posted earlier wait in the queue. quit records
 * the decision, and run returns once the current message is done.
 */
#include "host/windows/win32/win32_backend.hpp"

#include <exception>

#include "host/platform/fatal.hpp"
#include "host/windows/win32/wic_decoder.hpp"
#include "host/windows/win32/win32_error.hpp"
#include "host/windows/win32/windows_folders.hpp"
#include "host/windows/win32/win32_window.hpp"

namespace veloria::host::win32 {
namespace {

constexpr const wchar_t* kMessageClassName = L"VeloriaLoopMessages";
// Private messages of the loop's window, taken from the WM_APP range so that they clash with no
// system message.
constexpr UINT kRunTasks = WM_APP + 1;
constexpr UINT kWake = WM_APP + 2;

// A key that a game window's menu bar claims becomes that menu's WM_COMMAND;
// every other key goes on to the window (and the page) untouched.
bool translate_menu_accelerator(MSG& message) {
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN &&
        message.message != WM_KEYUP && message.message != WM_SYSKEYUP) {
        return false;
    }
    // Messages posted to the thread itself carry no window, so no menu can claim them.
    if (message.hwnd == nullptr) return false;
    // The focus may be in a child such as the web view's window, but the menu belongs to the
    // top-level one.
    HWND root = ::GetAncestor(message.hwnd, GA_ROOT);
    Win32Window* window = Win32Window::from_handle(root);
    if (window == nullptr) return false;
    HACCEL table = window->menu_accelerators();
    // True means the key has been turned into a command already; the loop must then neither
    // translate nor dispatch it.
    return table != nullptr && ::TranslateAcceleratorW(root, table, &message) != 0;
}

}  // namespace

Win32Backend::Win32Backend(WebViewProvider web_views) : web_views_(std::move(web_views)) {}

Win32Backend::~Win32Backend() {
    // Destroying the member window still sends messages to message_proc. With the pointer cleared
    // they go to the default handler, not to a half-destroyed backend.
    if (messages_) ::SetWindowLongPtrW(messages_.get(), GWLP_USERDATA, 0);
}

Result<void> Win32Backend::create_event_loop() {
    if (messages_) return make_error("the event loop exists already");
    settings_ = apply_process_window_settings();

    WNDCLASSEXW klass{};
    klass.cbSize = sizeof klass;
    klass.lpfnWndProc = message_proc;
    klass.hInstance = ::GetModuleHandleW(nullptr);
    klass.lpszClassName = kMessageClassName;
    // Classes are registered for the whole process, so a class left by an earlier backend is used
    // again.
    if (::RegisterClassExW(&klass) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return os_error("cannot register the loop's window class");
    if (auto registered = Win32Window::register_class(); !registered) return registered;

    messages_.reset(::CreateWindowExW(0, kMessageClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                      nullptr, ::GetModuleHandleW(nullptr), nullptr));
    if (!messages_)
        return os_error("cannot create the loop's message window");
    ::SetWindowLongPtrW(messages_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // Work posted before the loop existed.
    std::lock_guard lock(tasks_mutex_);
    // post sends its message only for the first task in an empty queue. Without this one, tasks
    // queued early would stay, and later posts would find the queue filled and send nothing
    // either.
    if (!tasks_.empty()) ::PostMessageW(messages_.get(), kRunTasks, 0, 0);
    return {};
}

int Win32Backend::run(std::function<void()> on_ready) {
    // Runs before the first message is read; if it calls quit, the loop is not entered.
    if (on_ready) on_ready();
    MSG message{};
    while (!exit_decided_) {
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) return 0;  // a quit message
        if (got == -1) fatal("the event loop cannot read its messages: " + os_error_text(::GetLastError()));
        if (translate_menu_accelerator(message)) continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return exit_status_;
}

// Nothing is interrupted: the handler that is running finishes, as do the remaining tasks of its
// batch. A later call replaces the status.
void Win32Backend::quit(int status) {
    exit_decided_ = true;
    exit_status_ = status;
    // The loop may be waiting inside GetMessageW (a handler run for a sent
    // message): wake it so it sees the decision.
    wake();
}

void Win32Backend::wake() {
    if (messages_) ::PostMessageW(messages_.get(), kWake, 0, 0);
}

void Win32Backend::post(std::function<void()> task) {
    std::lock_guard lock(tasks_mutex_);
    // Checked under the same lock as the push and the swap in run_posted_tasks. Three posts before
    // a drain send one message, and a post after the swap sends a new one.
    const bool first = tasks_.empty();
    tasks_.push_back(std::move(task));
    // One message drains everything queued until it is handled.
    if (first && messages_) ::PostMessageW(messages_.get(), kRunTasks, 0, 0);
}

void Win32Backend::post_delayed(std::chrono::milliseconds delay, std::function<void()> task) {
    // The event-loop thread only, like every window call: timers belong to
    // the thread that owns the message window.
    if (!messages_) return;
    // A fresh id for each timer, starting at 1; setting an id that is still running would replace
    // that timer.
    const UINT_PTR id = next_timer_++;
    if (::SetTimer(messages_.get(), id, static_cast<UINT>(delay.count()), nullptr) == 0) {
        // No timer left: sooner is better than never.
        post(std::move(task));
        return;
    }
    // Stored after SetTimer without a race: WM_TIMER is delivered by this same thread's loop,
    // which cannot run in between.
    timers_.emplace(id, std::move(task));
}

// System timers repeat until killed, so this makes each one fire once.
void Win32Backend::run_timer(UINT_PTR id) {
    ::KillTimer(messages_.get(), id);
    auto it = timers_.find(id);
    // KillTimer does not remove a WM_TIMER that is already queued, so an id may turn up after its
    // task has run.
    if (it == timers_.end()) return;
    // Moved out and erased before the call, so the task is free to set new timers, which change
    // the map.
    auto task = std::move(it->second);
    timers_.erase(it);
    if (task) task();
}

void Win32Backend::run_posted_tasks() {
    std::vector<std::function<void()>> batch;
    {
        // The lock covers only the swap. Tasks run without it, so they may call post; what they
        // add goes into the next batch.
        std::lock_guard lock(tasks_mutex_);
        batch.swap(tasks_);
    }
    for (auto& task : batch) {
        if (task) task();
    }
}

// Exceptions must not travel through the system's code that calls this procedure, so whatever a
// task throws ends in fatal. Messages that arrive before the user data is set get the default
// handling.
LRESULT CALLBACK Win32Backend::message_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<Win32Backend*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) return ::DefWindowProcW(window, message, wparam, lparam);
    try {
        if (message == kRunTasks) {
            self->run_posted_tasks();
            return 0;
        }
        // Carries no work; its arrival makes GetMessageW return so that run checks the exit flag.
        if (message == kWake) return 0;
        if (message == WM_TIMER) {
            self->run_timer(static_cast<UINT_PTR>(wparam));
            return 0;
        }
    } catch (const std::exception& error) {
        fatal(std::string("unexpected exception in a posted task: ") + error.what());
    } catch (...) {
        fatal("unexpected exception in a posted task");
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

std::string Win32Backend::scheme_origin(std::string_view scheme) const {
    return "http://" + std::string(scheme) + ".localhost";
}

Result<std::unique_ptr<Window>> Win32Backend::create_window(const WindowPlan& plan, HostSink& sink) {
    if (!messages_) return make_error("the event loop does not exist yet");
    auto window = Win32Window::create(plan, sink, web_views_.create);
    if (!window) return window.error();
    return std::unique_ptr<Window>(std::move(window.value()));
}

Result<void> Win32Backend::random_bytes(std::span<std::uint8_t> out) {
    return random_.fill(out);
}

Result<std::string> Win32Backend::platform_folder(PlatformFolder folder) const {
    return windows_folder(folder);
}

Result<RgbaImage> Win32Backend::decode_image(ImageFormat format, std::span<const std::uint8_t> bytes,
                                             std::uint64_t max_pixel_bytes) const {
    return decode_with_wic(format, bytes, max_pixel_bytes);
}

}  // namespace veloria::host::win32
