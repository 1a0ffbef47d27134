// Test-only child program for startup_test: the client's real start-up on
// the Win32 backend (without a web view), with one piece made to fail or
// observed per mode. The shipped program has no such switch.
#include <windows.h>

#include <cstdio>
#include <string>

#include "host/windows/win32/default_window_icon.hpp"
#include "host/windows/win32/stack_overflow_guard.hpp"
#include "host/windows/win32/win32_backend.hpp"
#include "host/windows/win32/win32_window.hpp"
#include "host/app_builder.hpp"
#include "main/setup_hook.hpp"
#include "main/startup.hpp"

namespace {

using namespace veloria;
using host::win32::Win32Backend;

// The Win32 backend with one of its steps refused.
class FailingBackend : public host::Backend {
public:
    // The step is compared with "loop" and "window"; with another mode, or the empty one, each
    // call goes straight through to the wrapped backend. That backend is held by reference and not
    // owned, so it must outlive this object.
    FailingBackend(Win32Backend& real, std::string step) : real_(real), step_(std::move(step)) {}
    Result<void> create_event_loop() override {
        // Refused before the wrapped backend is asked, so no loop has been created there when
        // start-up sees the error.
        if (step_ == "loop") return make_error("the event loop was refused");
        return real_.create_event_loop();
    }
    int run(std::function<void()> on_ready) override { return real_.run(std::move(on_ready)); }
    void quit(int status) override { real_.quit(status); }
    void post(std::function<void()> task) override { real_.post(std::move(task)); }
    std::string channel_script() const override { return real_.channel_script(); }
    std::string scheme_origin(std::string_view scheme) const override {
        return real_.scheme_origin(scheme);
    }
    Result<std::unique_ptr<host::Window>> create_window(const host::WindowPlan& plan,
                                                        host::HostSink& sink) override {
        // Unlike the "loop" refusal, this one comes with the event loop already created, so
        // start-up has to give up halfway.
        if (step_ == "window") return make_error("failed to create window");
        return real_.create_window(plan, sink);
    }
    Result<void> random_bytes(std::span<std::uint8_t> out) override { return real_.random_bytes(out); }
    Result<std::string> platform_folder(host::PlatformFolder folder) const override {
        return real_.platform_folder(folder);
    }
    Result<host::RgbaImage> decode_image(host::ImageFormat format, std::span<const std::uint8_t> bytes,
                                         std::uint64_t max_pixel_bytes) const override {
        return real_.decode_image(format, bytes, max_pixel_bytes);
    }
    const host::Platform& platform() const override { return real_.platform(); }
    void post_delayed(std::chrono::milliseconds delay, std::function<void()> task) override {
        real_.post_delayed(delay, std::move(task));
    }

private:
    Win32Backend& real_;
    std::string step_;
};

using GetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PWSTR*);

// Prints one line for the calling thread, so it must be called on the thread it describes. The
// stack figure is in bytes: an 8 MiB stack prints stack=8388608.
void print_thread_facts(const char* which) {
    std::wstring name = L"";
    // Looked up at run time, so the program still loads where kernel32 does not export the
    // function; the name then stays empty.
    auto get = reinterpret_cast<GetThreadDescriptionFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
    PWSTR text = nullptr;
    if (get != nullptr && SUCCEEDED(get(GetCurrentThread(), &text)) && text != nullptr) {
        name = text;
        // Windows allocates the description and the caller frees it, so it is copied into the name
        // first.
        LocalFree(text);
    }
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    // The two limits span the whole reserved stack, not the part in use, so their difference is
    // the reservation.
    GetCurrentThreadStackLimits(&low, &high);
    std::printf("%s name=%ls stack=%llu\n", which, name.c_str(),
                static_cast<unsigned long long>(high - low));
    // Output to a pipe is buffered, and a process that ends abruptly would lose the line.
    std::fflush(stdout);
}

// Closes the game window once the loop runs, as the user would.
void close_game_window_later(host::Backend& backend) {
    // Queued before start-up creates the loop, so the window is looked up only when the task runs.
    backend.post([] {
        HWND window = FindWindowW(host::win32::kWindowClassName, L"Veloria Ascent");
        // Posted rather than sent: the task returns first, and the close is handled as a separate
        // message. If no window is found, nothing is posted.
        if (window != nullptr) PostMessageW(window, WM_CLOSE, 0, 0);
    });
}

// The label rule as the host applies it to this backend's windows.
int check_labels(host::Backend& backend) {
    // The result becomes the exit code: 80 when the definition cannot be built, 81 when the
    // application cannot, otherwise what the run returns.
    auto built = definition::build_app_definition({});
    if (!built) return 80;
    auto builder = host::AppBuilder::make_default(backend);
    // The order of attempts matters: "first" has to take the label "main" before "duplicate" asks
    // for it again. The hook succeeds whatever the attempts gave, because the printed lines carry
    // the results.
    builder.set_setup_hook([](host::Application& app) -> Result<void> {
        auto attempt = [&](const char* what, const char* label) {
            host::WindowRequest request = main::game_window_request("https://veloria.example/hra/hra.html");
            // Only the label differs from the game's own window request, so a refusal comes down
            // to the label.
            request.label = label;
            auto made = app.create_window(std::move(request));
            std::printf("%s: %s\n", what, made ? "created" : made.error().message.c_str());
        };
        attempt("bad", "bad label");
        attempt("first", "main");
        attempt("duplicate", "main");
        std::fflush(stdout);
        // Asks for the exit from within the hook, so the run ends without anyone closing the
        // window.
        app.request_exit(0);
        return {};
    });
    auto app = builder.build(std::move(built.value()));
    if (!app) return 81;
    return (*app)->run([](const host::RunEvent&) {});
}

}  // namespace

int main(int argc, char** argv) {
    host::win32::arm_stack_overflow_guard();
    const std::string mode = argc > 1 ? argv[1] : "";
    Win32Backend real;
    FailingBackend backend(real, mode);
    // Prints before it fails, so the "definition" mode also shows which thread ran the builder. It
    // captures by reference, so the mode must live until start-up returns.
    main::DefinitionBuilder build = [&] {
        print_thread_facts("definition");
        if (mode == "definition") return Result<definition::AppDefinition>(make_error("corrupt definition"));
        return definition::build_app_definition(host::win32::default_window_icon);
    };
    // Uses the backend without the failing wrapper, and ExitProcess does not return, so the normal
    // start below is skipped.
    if (mode == "labels") ExitProcess(static_cast<UINT>(check_labels(real)));
    if (mode == "close") close_game_window_later(backend);
    const int status = main::run_client_with(backend, build);
    print_thread_facts("main");
    std::fflush(stdout);
    // Ends the process without running the destructors of the two backends above; hence the
    // explicit flush.
    ExitProcess(static_cast<UINT>(status));
}
