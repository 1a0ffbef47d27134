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

// Records what the core shows as menus.
class HeadlessMenus final : public MenuSurface {
public:
    Result<void> set_menu_bar(std::optional<NativeMenu> menu) override;
    Result<void> popup_menu(NativeMenu menu, std::optional<LogicalPoint> at) override;
    void perform(MenuAction action) override { performed.push_back(action); }
    bool popup_showing() const override { return popup_open; }
    // Applied to `bar` when `updates_in_place`; an error otherwise.
    Result<void> update_bar_item(std::uint32_t command, const NativeMenuItem& item) override;

    std::optional<NativeMenu> bar;
    int bar_changes = 0;
    int item_updates = 0;
    bool updates_in_place = true;
    // Set by popup_menu; a test closes the popup by clearing it.
    bool popup_open = false;
    struct Popup {
        NativeMenu menu;
        std::optional<LogicalPoint> at;
    };
    std::vector<Popup> popups;
    std::vector<MenuAction> performed;
};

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
    void reload() override { ++reloads_; }
    void show_builtin_page(const std::string& html, const std::string& url) override {
        builtin_pages_.push_back({html, url});
    }

    struct BuiltinPage {
        std::string html;
        std::string url;
    };
    int reloads() const { return reloads_; }
    const std::vector<BuiltinPage>& builtin_pages() const { return builtin_pages_; }
    WindowState state() const override;
    WindowGeometry geometry() const override { return geometry_; }
    std::string title() const override { return plan_.title; }
    std::optional<MonitorInfo> current_monitor() const override;
    std::optional<ScreenRect> webview_bounds() const override {
        if (web_view_closed) return std::nullopt;
        return ScreenRect{{0, 0}, geometry_.inner.size};
    }
    // Maximizing fills the monitor's work area and reports the new size.
    Result<void> set_maximized(bool on) override;

    // What the simulated native window reports; tests may change it.
    WindowState native_state;
    bool web_view_closed = false;
    MenuSurface* menus() override { return &menus_; }

    HeadlessMenus& recorded_menus() { return menus_; }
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
    int reloads_ = 0;
    std::vector<BuiltinPage> builtin_pages_;
    WindowGeometry geometry_;
    ScreenRect windowed_inner_;
    HeadlessMenus menus_;
};

// One simulated 1920 x 1080 monitor at (0, 0) unless a test says otherwise.
class HeadlessPlatform final : public Platform {
public:
    std::vector<MonitorInfo> monitors() const override { return monitor_list; }
    PhysicalPosition cursor_position() const override { return cursor; }
    Theme theme() const override { return current_theme; }

    std::vector<MonitorInfo> monitor_list = {
        {"Headless-1", {{0, 0}, {1920, 1080}}, {{0, 0}, {1920, 1040}}, 1.0}};
    PhysicalPosition cursor{10, 20};
    Theme current_theme = Theme::Light;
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
    const Platform& platform() const override { return platform_state; }
    // Kept until run_delayed(): tests decide when the delay has passed.
    void post_delayed(std::chrono::milliseconds delay, std::function<void()> task) override;

    // Runs the delayed tasks due so far, as if their delay had passed;
    // returns how many ran.
    std::size_t run_delayed();
    std::vector<std::chrono::milliseconds> delayed_waits() const;

    HeadlessPlatform platform_state;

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
    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> tasks_;
    std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> delayed_;
    std::map<std::string, HeadlessWindow*, std::less<>> live_;
    std::uint8_t counter_ = 0;
};

}  // namespace veloria::host::testing
