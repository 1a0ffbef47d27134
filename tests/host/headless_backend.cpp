/*
 * Lets the host core run without a display: windows and menus are plain objects that record what
 * they were asked to do. Windows report resizing by maximizing, and their destruction, to the
 * HostSink, and stay in a table by label until destroyed. Posted tasks pass through a queue
 * guarded by a mutex and run in order, on the thread that calls run, run_posted or
 * run_posted_until; delayed ones wait in a list of their own until run_delayed. The fail_ fields
 * turn a step into an error, so a test sets them before that step.
 */
#include "headless_backend.hpp"

#include "host/gtk/pixbuf_decoder.hpp"
#include "host/rules/known_folders.hpp"

namespace veloria::host::testing {

// An empty optional takes the bar away. Each call counts as a change, even with an equal menu.
Result<void> HeadlessMenus::set_menu_bar(std::optional<NativeMenu> menu) {
    bar = std::move(menu);
    ++bar_changes;
    return {};
}

Result<void> HeadlessMenus::popup_menu(NativeMenu menu, std::optional<LogicalPoint> at) {
    popups.push_back(Popup{std::move(menu), at});
    popup_open = true;
    return {};
}

namespace {

// Searches depth first. A submenu is never the match itself, but its children are searched. The
// pointer leads into the given vector and ends with it.
NativeMenuItem* find_command(std::vector<NativeMenuItem>& items, std::uint32_t command) {
    for (auto& item : items) {
        if (item.command == command && item.kind != NativeMenuItem::Kind::Submenu) return &item;
        if (auto* inside = find_command(item.children, command)) return inside;
    }
    return nullptr;
}

}  // namespace

Result<void> HeadlessMenus::update_bar_item(std::uint32_t command, const NativeMenuItem& item) {
    NativeMenuItem* shown = bar ? find_command(bar->items, command) : nullptr;
    // Fails without a bar, without a matching item, or when the test has switched in-place updates
    // off.
    if (shown == nullptr || !updates_in_place) return make_error("no such item shown");
    // Only these four fields change; kind, command and children stay as they were.
    shown->text = item.text;
    shown->enabled = item.enabled;
    shown->checked = item.checked;
    shown->icon = item.icon;
    ++item_updates;
    return {};
}

// The members after plan_ read from plan_, because the parameter has already been moved from.
HeadlessWindow::HeadlessWindow(HeadlessBackend& backend, WindowPlan plan, HostSink& sink)
    : backend_(backend),
      plan_(std::move(plan)),
      sink_(sink),
      fullscreen_(plan_.fullscreen),
      decorations_(plan_.decorations) {
    native_state.decorated = plan_.decorations;
    native_state.resizable = plan_.resizable;
    native_state.focused = plan_.focused;
    native_state.enabled = true;
    native_state.maximizable = true;
    native_state.minimizable = true;
    native_state.closable = true;
    native_state.visible = true;
    const PhysicalSize size{plan_.inner_size.width, plan_.inner_size.height};
    // The place to return to after fullscreen or maximizing. For a 1280 by 720 window it is
    // centred on 1920 by 1080: (1920 - 1280) / 2 = 320 and (1080 - 720) / 2 = 180.
    windowed_inner_ = {{320, 180}, size};
    geometry_.inner = plan_.fullscreen ? ScreenRect{{0, 0}, {1920, 1080}} : windowed_inner_;
    geometry_.outer = geometry_.inner;
}

WindowState HeadlessWindow::state() const {
    WindowState out = native_state;
    // Fullscreen hides the decorations without forgetting them, so they show again when it ends.
    out.decorated = decorations_ && !fullscreen_;
    return out;
}

std::optional<MonitorInfo> HeadlessWindow::current_monitor() const {
    for (const MonitorInfo& monitor : backend_.platform_state.monitor_list) {
        // The window's top left corner decides, and the first monitor containing it wins.
        if (monitor.area.contains(geometry_.inner.position)) return monitor;
    }
    return std::nullopt;
}

Result<void> HeadlessWindow::set_maximized(bool on) {
    if (destroyed_) return make_error("the window is gone");
    native_state.maximized = on;
    auto monitor = current_monitor();
    // Without a monitor under the window the size stays windowed, though the state says maximized.
    geometry_.inner = on && monitor ? monitor->work_area : windowed_inner_;
    geometry_.outer = geometry_.inner;
    sink_.window_resized(plan_.label, geometry_.inner.size);
    return {};
}

Result<void> HeadlessWindow::set_fullscreen(bool on) {
    fullscreen_ = on;
    geometry_.inner = on ? ScreenRect{{0, 0}, {1920, 1080}} : windowed_inner_;
    geometry_.outer = geometry_.inner;
    return {};
}

Result<void> HeadlessWindow::set_decorations(bool on) {
    decorations_ = on;
    return {};
}

Result<void> HeadlessWindow::center() {
    ++centre_count_;
    return {};
}

void HeadlessWindow::destroy() {
    // A second call does nothing, so the sink hears of each window once. The flag is set before
    // the report, which also covers a call from within it.
    if (destroyed_) return;
    destroyed_ = true;
    // Taken out first, so that a lookup by label during the report no longer finds this window.
    backend_.live_.erase(plan_.label);
    // As the real backends do: report from inside destroy().
    sink_.window_destroyed(plan_.label);
}

void HeadlessWindow::hide() { hidden_ = true; }

void HeadlessWindow::evaluate_script(std::string script) { evaluated_.push_back(std::move(script)); }

Result<void> HeadlessBackend::create_event_loop() {
    if (fail_event_loop) return make_error(*fail_event_loop);
    event_loop_created = true;
    return {};
}

int HeadlessBackend::run(std::function<void()> on_ready) {
    on_ready();
    // Checked between tasks: after quit, tasks still queued are left unrun.
    while (!quit_status) {
        auto task = wait_task(std::chrono::seconds(10));
        if (!task) return -1;  // nothing happened: a test forgot to end the loop
        (*task)();
    }
    return *quit_status;
}

void HeadlessBackend::quit(int status) {
    // The first status wins: quit(3) followed by quit(0) ends with 3.
    if (!quit_status) quit_status = status;
}

void HeadlessBackend::post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    posted_.notify_all();
}

std::string HeadlessBackend::scheme_origin(std::string_view scheme) const {
    if (scheme_form_) return std::string(scheme) + "://localhost";
    return "http://" + std::string(scheme) + ".localhost";
}

Result<std::unique_ptr<Window>> HeadlessBackend::create_window(const WindowPlan& plan,
                                                               HostSink& sink) {
    if (fail_create_window) return make_error(*fail_create_window);
    created_plans.push_back(plan);
    auto window = std::make_unique<HeadlessWindow>(*this, plan, sink);
    // A plain pointer for lookup; the caller owns the window, and destroy() removes the entry.
    live_[plan.label] = window.get();
    return std::unique_ptr<Window>(std::move(window));
}

void HeadlessBackend::post_delayed(std::chrono::milliseconds delay, std::function<void()> task) {
    std::lock_guard lock(mutex_);
    // The delay is only recorded, so that tests can check it without waiting.
    delayed_.emplace_back(delay, std::move(task));
}

std::size_t HeadlessBackend::run_delayed() {
    decltype(delayed_) due;
    {
        std::lock_guard lock(mutex_);
        // Swapped out so the tasks run without the lock. One that posts another delayed task does
        // not deadlock, and the new task waits for the next call.
        due.swap(delayed_);
    }
    for (auto& [delay, task] : due) task();
    return due.size();
}

std::vector<std::chrono::milliseconds> HeadlessBackend::delayed_waits() const {
    std::lock_guard lock(mutex_);
    std::vector<std::chrono::milliseconds> out;
    for (const auto& entry : delayed_) out.push_back(entry.first);
    return out;
}

Result<void> HeadlessBackend::random_bytes(std::span<std::uint8_t> out) {
    if (fail_random) return make_error(*fail_random);
    for (std::size_t i = 0; i < out.size(); ++i) {
        // A source of {5, 6} fills three bytes as 5, 6, 5 and starts over on each call, while the
        // counter carries on between calls.
        out[i] = random_source.empty() ? counter_++ : random_source[i % random_source.size()];
    }
    return {};
}

Result<std::string> HeadlessBackend::platform_folder(PlatformFolder folder) const {
    auto it = folders.find(folder);
    if (it == folders.end()) {
        return missing_folder(folder);
    }
    return it->second;
}

Result<RgbaImage> HeadlessBackend::decode_image(ImageFormat format, std::span<const std::uint8_t> bytes,
                                                std::uint64_t max_pixel_bytes) const {
    return gtk::decode_with_pixbuf(format, bytes, max_pixel_bytes);
}

std::optional<std::function<void()>> HeadlessBackend::wait_task(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // The condition also covers a task posted before the wait began. The task is returned, not
    // run, so the lock is free again when the caller runs it.
    if (!posted_.wait_for(lock, limit, [this] { return !tasks_.empty(); })) return std::nullopt;
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    return task;
}

bool HeadlessBackend::run_posted_until(const std::function<bool()>& done,
                                       std::chrono::milliseconds limit) {
    while (!done()) {
        // The limit applies to each wait, not to the whole run.
        auto task = wait_task(limit);
        if (!task) return false;
        (*task)();
    }
    return true;
}

void HeadlessBackend::run_posted() {
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(mutex_);
            if (tasks_.empty()) return;
            // Taken under the lock but run outside it, so a task may post more; those run too
            // before this returns.
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

HeadlessWindow* HeadlessBackend::window(std::string_view label) const {
    auto it = live_.find(label);
    return it == live_.end() ? nullptr : it->second;
}

}  // namespace veloria::host::testing
