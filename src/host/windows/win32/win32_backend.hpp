// The Win32 backend: the event loop of the main thread, a hidden message
// window for posted work, the game windows and the system random source.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "host/backend.hpp"
#include "host/windows/win32/process_settings.hpp"
#include "host/windows/win32/random_source.hpp"
#include "host/windows/win32/webview_attachment.hpp"
#include "host/windows/win32/win32_platform.hpp"
#include "host/windows/win32/win32_handles.hpp"

namespace veloria::host::win32 {

// What the web view code plugs into the backend. Without it the windows'
// client areas stay empty and scripts go nowhere.
struct WebViewProvider {
    WebViewFactory create;
    // The channel object's script for this engine (defines window.ipc).
    std::string channel_script;
};

class Win32Backend final : public Backend {
public:
    explicit Win32Backend(WebViewProvider web_views = {});
    Win32Backend(const Win32Backend&) = delete;
    Win32Backend& operator=(const Win32Backend&) = delete;
    ~Win32Backend() override;

    Result<void> create_event_loop() override;
    int run(std::function<void()> on_ready) override;
    void quit(int status) override;
    void post(std::function<void()> task) override;

    std::string channel_script() const override { return web_views_.channel_script; }
    std::string scheme_origin(std::string_view scheme) const override;

    Result<std::unique_ptr<Window>> create_window(const WindowPlan& plan, HostSink& sink) override;
    Result<void> random_bytes(std::span<std::uint8_t> out) override;
    Result<std::string> platform_folder(PlatformFolder folder) const override;
    Result<RgbaImage> decode_image(ImageFormat format, std::span<const std::uint8_t> bytes,
                                   std::uint64_t max_pixel_bytes) const override;
    const Platform& platform() const override { return platform_; }
    void post_delayed(std::chrono::milliseconds delay, std::function<void()> task) override;

    // What the process-wide window settings came to (after create_event_loop).
    const ProcessWindowSettings& process_settings() const { return settings_; }
    const RandomSource& random_source() const { return random_; }

private:
    static LRESULT CALLBACK message_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    void run_timer(UINT_PTR id);
    void run_posted_tasks();
    void wake();

    WebViewProvider web_views_;
    RandomSource random_;
    ProcessWindowSettings settings_;
    UniqueWindow messages_;

    std::mutex tasks_mutex_;
    std::vector<std::function<void()>> tasks_;  // guarded by tasks_mutex_

    Win32Platform platform_;
    // Delayed work, by the id of the timer of the message window that runs it.
    std::map<UINT_PTR, std::function<void()>> timers_;
    UINT_PTR next_timer_ = 1;

    bool exit_decided_ = false;
    int exit_status_ = 0;
};

}  // namespace veloria::host::win32
