/*
 * Holds the state of one application and joins the backend, the pages and the command groups.
 * Assembly creates the event loop and registers the groups; once the loop is ready, the start-up
 * windows open, the setup hook runs and Ready goes out. Page requests come in through the backend
 * and pass to the bridge or the asset handler, while events go out as scripts evaluated in the
 * windows that listen. The window table ties this together: entries appear before the backend
 * creates a window and go when it reports the window destroyed.
 */
#include "host/application_core.hpp"

#include <cstdlib>

#include "host/application.hpp"
#include "host/asset_handler.hpp"
#include "host/bridge.hpp"
#include "host/caller_identity.hpp"
#include "host/commands/groups.hpp"
#include "host/fatal.hpp"
#include "host/window_label.hpp"
#include "host/scripts/page_scripts.hpp"

namespace veloria::host {
namespace {

// What the user and pages see when a window cannot be made.
constexpr const char* kCreateWindowFailed = "failed to create window";

// Tells the WebView2 loader where a fixed runtime lives.
constexpr const char* kFixedRuntimeVariable = "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER";

// Copies the pixels, so the definition keeps its icon for the next window that needs it.
std::optional<RgbaImage> to_host_image(const std::optional<definition::RgbaImage>& image) {
    if (!image) return std::nullopt;
    return RgbaImage{image->width, image->height, image->pixels};
}

const char* drag_event_name(DragKind kind) {
    switch (kind) {
        case DragKind::Enter: return "veloria:drag-enter";
        case DragKind::Over: return "veloria:drag-over";
        case DragKind::Drop: return "veloria:drag-drop";
        case DragKind::Leave: return "veloria:drag-leave";
    }
    // Reached only by a value outside the four enumerators.
    return "veloria:drag-over";
}

// Replaces a value already set, on both platforms. An empty value differs: _putenv_s removes the
// variable, setenv stores it empty.
Result<void> set_environment(const char* name, const std::string& value) {
#ifdef _WIN32
    if (_putenv_s(name, value.c_str()) != 0) return make_error(std::string("cannot set ") + name);
#else
    if (setenv(name, value.c_str(), 1) != 0) return make_error(std::string("cannot set ") + name);
#endif
    return {};
}

}  // namespace

// The handler starts as a function that does nothing, so an event raised before run() has
// something to call. The bridge receives a core still under construction.
ApplicationCore::ApplicationCore(Backend& backend, std::string key, SetupHookFn hook,
                                 definition::AppDefinition definition)
    : backend_(backend),
      key_(std::move(key)),
      setup_hook_(std::move(hook)),
      definition_(std::move(definition)),
      run_handler_([](const RunEvent&) {}),
      bridge_(std::make_unique<Bridge>(*this)) {}

ApplicationCore::~ApplicationCore() {
    // A backend may report the destruction of windows while they go away:
    // nothing of that must reach a half-destroyed core.
    ending_ = true;
    // Moved to a local first, so that a lookup made from a window's destructor does not walk a map
    // that is being cleared.
    auto windows = std::move(windows_);
    windows.clear();
    retired_.clear();
    pool_.reset();
}

// Stops at the first error and leaves the earlier steps in place; a changed environment variable
// stays changed.
Result<void> ApplicationCore::assemble() {
    // Has to come before the first web view: the WebView2 loader looks at this variable when it
    // creates its environment.
    if (definition_.fixed_runtime_dir) {
        if (auto set = set_environment(kFixedRuntimeVariable, *definition_.fixed_runtime_dir); !set) {
            return set.error();
        }
    }
    if (auto loop = backend_.create_event_loop(); !loop) return loop.error();
    for (std::string_view name : kStandardGroupOrder) {
        // A name for which no group is made is skipped without an error, whereas a group the
        // registry refuses ends the assembly.
        if (auto group = make_standard_group(name)) {
            if (auto added = commands_.add(std::move(*group)); !added) return added.error();
        }
    }
    if (auto added = commands_.add(make_channel_group()); !added) return added.error();
    local_origins_ = {backend_.scheme_origin(kAssetScheme), backend_.scheme_origin(kBridgeScheme)};
    return {};
}

int ApplicationCore::run(Application& app, RunEventHandler handler) {
    run_handler_ = handler ? std::move(handler) : [](const RunEvent&) {};
    const int status = backend_.run([this, &app] { on_ready(app); });
    // Exit goes out while the tables are still filled; they are released only after the handler
    // returns. The windows are then hidden, not destroyed, and their entries last until the core
    // itself goes.
    run_handler_(RunEvent{RunEventKind::Exit, std::nullopt});
    release_tables();
    for (auto& [label, entry] : windows_) {
        if (entry.window) entry.window->hide();
    }
    return status;
}

void ApplicationCore::on_ready(Application& app) {
    for (const auto& description : definition_.startup_windows) {
        auto base = url::parse(backend_.scheme_origin(kAssetScheme) + "/");
        auto page = base ? url::parse(description.url, &*base) : Result<url::Url>(base.error());
        if (!page) fatal("start-up window `" + description.label + "`: " + page.error().message);
        WindowRequest request{.label = description.label, .url = std::move(*page),
                              .title = description.title};
        if (auto created = create_window(std::move(request)); !created) {
            fatal("start-up window `" + description.label + "`: " + created.error().message);
        }
    }
    // Runs after every start-up window has been created and before Ready, so the handler hears
    // Ready only if the hook succeeded.
    if (setup_hook_) {
        if (auto result = setup_hook_(app); !result) {
            fatal("Failed to setup app: error encountered during setup hook: " +
                  result.error().message);
        }
    }
    run_handler_(RunEvent{RunEventKind::Ready, std::nullopt});
}

void ApplicationCore::release_tables() {
    events_.clear();
    channel_data_.clear();
    resources_.clear();
    retired_.clear();
}

Result<WindowHandle> ApplicationCore::create_window(WindowRequest request) {
    // A window still being created already has its entry, so a nested request for the same label
    // is refused too.
    if (!is_valid_label(request.label) || windows_.contains(request.label)) {
        return make_error(kCreateWindowFailed);
    }
    WindowPlan plan;
    plan.label = request.label;
    plan.url = request.url.href();
    plan.title = std::move(request.title);
    plan.inner_size = request.inner_size;
    plan.min_inner_size = request.min_inner_size;
    plan.max_inner_size = request.max_inner_size;
    plan.centred = request.centred;
    plan.fullscreen = request.fullscreen;
    plan.decorations = request.decorations;
    plan.resizable = request.resizable;
    plan.focused = request.focused;
    plan.icon = request.icon ? std::move(request.icon) : to_host_image(definition_.default_window_icon);
    plan.scripts = build_script_list(ScriptListInput{
        .key = key_,
        .bridge_origin = backend_.scheme_origin(kBridgeScheme),
        .channel_script = backend_.channel_script(),
        .window_label = request.label,
        .webview_label = request.label,
        .freeze_prototype = definition_.freeze_prototype,
        .global_page_api = definition_.global_page_api,
        .isolation = definition_.isolation,
        .window_scripts = std::move(request.scripts),
    });
    plan.schemes = {std::string(kAssetScheme), std::string(kBridgeScheme)};

    // Known before the backend returns: a page may call while it is created.
    windows_.emplace(plan.label, WindowEntry{nullptr, origin_of(request.url), next_page_++});
    auto created = backend_.create_window(plan, *this);
    // Looked up again because the backend may call back during creation and change the table.
    auto entry = windows_.find(plan.label);
    if (!created) {
        // Removes only the placeholder, recognised by its null window; an entry that already holds
        // a window stays.
        if (entry != windows_.end() && !entry->second.window) windows_.erase(entry);
        return created.error();
    }
    if (entry == windows_.end()) {
        // Destroyed while being created: nothing is left to keep.
        retired_.push_back(std::move(created.value()));
        return make_error(kCreateWindowFailed);
    }
    entry->second.window = std::move(created.value());
    return WindowHandle(plan.label);
}

// The handler is told but cannot refuse, as quit follows regardless. It sees an absent code as
// absent, while the backend gets 0; a code of 3 reaches both as 3.
void ApplicationCore::request_exit(std::optional<int> code) {
    if (ending_) return;
    run_handler_(RunEvent{RunEventKind::ExitRequested, code});
    backend_.quit(code.value_or(0));
}

bool ApplicationCore::close_rule(std::string_view label) {
    // Asked before the event goes out, so nothing the delivery sets off can alter the answer.
    const bool page_decides = events_.has_window_listener(kCloseRequestedEvent, label);
    const EventTarget target{EventTarget::Kind::Window, std::string(label)};
    emit(kCloseRequestedEvent, &target, nlohmann::json(nullptr));
    return !page_decides;
}

// Null means either an unknown label or a window the backend is still creating; page_of and
// window_origin already answer in the second case.
Window* ApplicationCore::find_window(std::string_view label) {
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second.window.get();
}

std::uint64_t ApplicationCore::page_of(std::string_view label) const {
    auto it = windows_.find(label);
    return it == windows_.end() ? 0 : it->second.page;
}

// Set at creation and left alone by document_committed, so it does not follow navigation. "null"
// is how an opaque origin is written.
std::string ApplicationCore::window_origin(std::string_view label) const {
    auto it = windows_.find(label);
    return it == windows_.end() ? std::string("null") : it->second.origin;
}

void ApplicationCore::emit(std::string_view event, const EventTarget* target,
                           const nlohmann::json& payload) {
    for (const auto& listener : events_.reached(event, target)) {
        // Listeners whose window is gone or not yet finished are skipped; the event is not queued
        // for them.
        if (Window* window = find_window(listener.owner)) {
            window->evaluate_script(EventSystem::delivery_script(listener, payload));
        }
    }
}

void ApplicationCore::run_async(std::function<void(const AsyncContext&)> task) {
    // The first task starts the pool, which is what async_pool_started() reports.
    if (!pool_) pool_ = std::make_unique<AsyncPool>(AsyncPool::default_size());
    // The context holds the core weakly, so a queued task does not keep it alive. This needs a
    // core owned by a shared_ptr; otherwise the weak pointer is empty.
    pool_->submit([context = AsyncContext(weak_from_this(), backend_), task = std::move(task)] {
        task(context);
    });
}

// Asset and unknown-scheme requests are answered before this returns. For bridge calls the
// responder is handed on, and the bridge does the answering.
void ApplicationCore::scheme_request(std::string_view label, std::string_view scheme,
                                     SchemeRequest request, SchemeResponder respond) {
    if (scheme == kBridgeScheme) {
        return bridge_->handle_http(label, std::move(request), std::move(respond));
    }
    if (scheme == kAssetScheme) {
        return respond(serve_asset(definition_, request.url, window_origin(label)));
    }
    SchemeResponse unknown{404, {{"Content-Type", "text/plain; charset=utf-8"}}, {}};
    const std::string text = "unknown scheme";
    unknown.body.assign(text.begin(), text.end());
    respond(std::move(unknown));
}

void ApplicationCore::channel_message(std::string_view label, std::string_view text,
                                      std::optional<std::string> source_url, ScriptSink reply) {
    bridge_->handle_channel(label, text, std::move(source_url), std::move(reply));
}

bool ApplicationCore::close_requested(std::string_view label) {
    if (ending_) return true;
    return close_rule(label);
}

void ApplicationCore::window_destroyed(std::string_view label) {
    if (ending_) return;
    auto it = windows_.find(label);
    if (it == windows_.end()) return;
    // The backend may be inside this window's own destroy(): keep the object
    // until the event loop comes back to us.
    if (it->second.window) retired_.push_back(std::move(it->second.window));
    // The entry goes before the emptiness check below, so that the last window's destruction ends
    // the loop, with status 0. A window still being created has an entry and holds that off.
    windows_.erase(it);
    release_page(label);
    dropped_files_.remove_owner(label);
    // The weak pointer lets the posted task do nothing if the core is gone by the time it runs.
    backend_.post([weak = weak_from_this()] {
        if (auto core = weak.lock()) core->retired_.clear();
    });
    if (windows_.empty()) request_exit(std::nullopt);
}

void ApplicationCore::document_committed(std::string_view label) {
    if (ending_) return;
    auto it = windows_.find(label);
    if (it == windows_.end()) return;
    // Numbers come from one counter shared by all windows and are not reused: if two windows got 1
    // and 2, a navigation in the first makes it 3. An answer that remembered 1 then no longer
    // matches. Counting starts at 1, which leaves 0 for "no window".
    it->second.page = next_page_++;
    release_page(label);
}

void ApplicationCore::release_page(std::string_view label) {
    events_.remove_owner(label);
    resources_.remove_owner(label);
}

void ApplicationCore::drag_event(std::string_view label, const DragEvent& event) {
    if (ending_) return;
    nlohmann::json payload = {{"paths", event.paths},
                              {"position", {{"x", event.x}, {"y", event.y}}}};
    // Only Enter and Drop carry paths. Over and Leave send an empty array even if the backend
    // filled the list, so "paths" is present in each payload.
    if (event.kind == DragKind::Over || event.kind == DragKind::Leave) {
        payload["paths"] = nlohmann::json::array();
    }
    // Remembered before the page hears of them: its first from_path call may
    // come straight from the listener.
    if (event.kind == DragKind::Drop) dropped_files_.add(label, event.paths);
    const EventTarget target{EventTarget::Kind::Window, std::string(label)};
    emit(drag_event_name(event.kind), &target, payload);
}

}  // namespace veloria::host
