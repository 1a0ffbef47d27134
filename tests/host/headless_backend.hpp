// A backend without a screen or an engine, for the core's tests and benches:
// records what the core asks for and simulates window state.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/backend.hpp"

namespace veloria::host::testing {

class HeadlessBackend;

class HeadlessWindow final : public Window {
public:
    HeadlessWindow(HeadlessBackend& backend, WindowPlan plan, HostSink& sink);

    bool is_fullscreen() const override { return fullscreen_; }
    Result<void> set_fullscreen(bool on) override;
    Result<void> set_decorations(bool on) override;
    Result<void> center() override;
    void destroy() override;
    void hide() override;
    void evaluate_script(std::string script) override;

    const WindowPlan& plan() const { return plan_; }
    bool decorations() const { return decorations_; }
    int centre_count() const { return centre_count_; }
    bool hidden() const { return hidden_; }
    const std::vector<std::string>& scripts() const { return evaluated_; }

private:
    HeadlessBackend& backend_;
    WindowPlan plan_;
    HostSink& sink_;
    bool fullscreen_;
    bool decorations_;
    int centre_count_ = 0;
    bool hidden_ = false;
    bool destroyed_ = false;
    std::vector<std::string> evaluated_;
};

class HeadlessBackend final : public Backend {
public:
    // `scheme_form`: origins as "<scheme>://localhost" instead of
    // "http://<scheme>.localhost".
    explicit HeadlessBackend(bool scheme_form = false) : scheme_form_(scheme_form) {}

    Result<void> create_event_loop() override;
    int run(std::function<void()> on_ready) override;
    void quit(int status) override;
    void post(std::function<void()> task) override;
    std::string channel_script() const override { return "/* headless channel */"; }
    std::string scheme_origin(std::string_view scheme) const override;
    Result<std::unique_ptr<Window>> create_window(const WindowPlan& plan, HostSink& sink) override;
    Result<void> random_bytes(std::span<std::uint8_t> out) override;
    Result<std::string> platform_folder(PlatformFolder folder) const override;
    // With gdk-pixbuf, the decoder of the GTK backend.
    Result<RgbaImage> decode_image(ImageFormat format, std::span<const std::uint8_t> bytes,
                                   std::uint64_t max_pixel_bytes) const override;

    // Runs posted tasks on the calling thread until `done` holds; false if
    // nothing more arrives within `limit` (a hang guard, not a timing check).
    bool run_posted_until(const std::function<bool()>& done,
                          std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Runs the tasks posted so far.
    void run_posted();

    // The live window of `label`, or null.
    HeadlessWindow* window(std::string_view label) const;

    // Failure injection.
    std::optional<std::string> fail_event_loop;
    std::optional<std::string> fail_create_window;
    std::optional<std::string> fail_random;
    // Bytes random_bytes hands out (repeated); a counter pattern when empty.
    std::vector<std::uint8_t> random_source;

    // What platform_folder answers; a folder missing here has no value.
    std::map<PlatformFolder, std::string> folders = {
        {PlatformFolder::Home, "/home/player"},
        {PlatformFolder::Downloads, "/home/player/Downloads"},
        {PlatformFolder::Config, "/home/player/.config"},
        {PlatformFolder::Cache, "/home/player/.cache/"},
        {PlatformFolder::Log, "/home/player/.local/state"},
    };

    bool event_loop_created = false;
    std::optional<int> quit_status;
    std::vector<WindowPlan> created_plans;

private:
    friend class HeadlessWindow;
    std::optional<std::function<void()>> wait_task(std::chrono::milliseconds limit);

    bool scheme_form_;
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> tasks_;
    std::map<std::string, HeadlessWindow*, std::less<>> live_;
    std::uint8_t counter_ = 0;
};

}  // namespace veloria::host::testing
