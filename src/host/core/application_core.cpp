/*
 * Keeps the application's windows in a table by label, together with what their pages own, and
 * links the platform backend, the page bridge and the commands. assemble prepares the event loop
 * and run starts it; the backend then reports window and page events by label, and the handlers
 * look the label up again because the window may be gone. A window's entry also holds the state of
 * its current document, which decides who may answer a close request. When a document or window
 * goes, release_page drops what it owned. Tasks posted for later hold only a weak pointer to the
 * core.
 */
#include "host/core/application_core.hpp"

#include <array>
#include <cstdlib>

#include "host/bridge/bridge.hpp"
#include "host/bridge/caller_identity.hpp"
#include "host/core/asset_handler.hpp"
#include "host/platform/fatal.hpp"
#include "host/rules/geometry_json.hpp"
#include "host/rules/script_json.hpp"
#include "host/rules/window_label.hpp"
#include "host/scripts/page_scripts.hpp"

namespace veloria::host {
namespace {

// What the user and pages see when a window cannot be made.
constexpr const char* kCreateWindowFailed = "failed to create window";

// Tells the WebView2 loader where a fixed runtime lives.
constexpr const char* kFixedRuntimeVariable = "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER";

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
    return "veloria:drag-over";
}

// Replaces a value already in the process environment, so the definition wins over what the
// program was started with.
Result<void> set_environment(const char* name, const std::string& value) {
#ifdef _WIN32
    if (_putenv_s(name, value.c_str()) != 0) return make_error(std::string("cannot set ") + name);
#else
    if (setenv(name, value.c_str(), 1) != 0) return make_error(std::string("cannot set ") + name);
#endif
    return {};
}

}  // namespace

ApplicationCore::ApplicationCore(Backend& backend, std::string key,
                                 definition::AppDefinition definition)
    : backend_(backend),
      key_(std::move(key)),
      definition_(std::move(definition)),
      run_handler_([](const RunEvent&) {}),
      bridge_(std::make_unique<Bridge>(*this)),
      window_events_(
          [this](std::string_view label, std::string_view event, const nlohmann::json& payload) {
              const EventTarget target{EventTarget::Kind::Window, std::string(label)};
              emit(event, &target, payload);
          },
          [this](std::chrono::milliseconds delay, std::function<void()> task) {
              // weak_from_this is called when a delay is asked for, not during construction, where
              // no shared pointer owns the core yet and the result would be empty. The core must
              // be owned by a shared_ptr, or each delayed task is silently dropped.
              backend_.post_delayed(delay, [weak = weak_from_this(), task = std::move(task)] {
                  if (auto core = weak.lock(); core && !core->ending_) task();
              });
          }) {}

ApplicationCore::~ApplicationCore() {
    // A backend may report the destruction of windows while they go away:
    // nothing of that must reach a half-destroyed core.
    ending_ = true;
    // Moved to a local first, so a callback fired by a window's destructor does not meet the table
    // while it is being emptied.
    auto windows = std::move(windows_);
    windows.clear();
    retired_.clear();
    pool_.reset();
}

Result<void> ApplicationCore::assemble() {
    // Set before the event loop is created, so that whatever the backend starts from here on can
    // find the runtime.
    if (definition_.fixed_runtime_dir) {
        if (auto set = set_environment(kFixedRuntimeVariable, *definition_.fixed_runtime_dir); !set) {
            return set.error();
        }
    }
    if (auto loop = backend_.create_event_loop(); !loop) return loop.error();
    local_origins_ = {backend_.scheme_origin(kAssetScheme), backend_.scheme_origin(kBridgeScheme)};
    return {};
}

// Blocks until the backend's loop ends. The Exit event comes first, while the tables still hold
// their contents; then the tables are released and the windows only hidden, as the objects live on
// until the destructor. setup is captured by reference, so the ready callback must run inside this
// call.
int ApplicationCore::run(SetupStep setup, RunEventHandler handler) {
    run_handler_ = handler ? std::move(handler) : [](const RunEvent&) {};
    const int status = backend_.run([this, &setup] { on_ready(setup); });
    run_handler_(RunEvent{RunEventKind::Exit, std::nullopt});
    release_tables();
    for (auto& [label, entry] : windows_) {
        if (entry.window) entry.window->hide();
    }
    return status;
}

// Start-up windows are made before setup runs, so setup can find them by label, and Ready is
// reported last. A failure on the way is fatal, as there is no caller to hand an error to.
void ApplicationCore::on_ready(const SetupStep& setup) {
    for (const auto& description : definition_.startup_windows) {
        auto base = url::parse(backend_.scheme_origin(kAssetScheme) + "/");
        // A relative address is resolved against the asset origin, so "settings.html" becomes that
        // origin followed by "/settings.html"; an absolute one stands on its own.
        auto page = base ? url::parse(description.url, &*base) : Result<url::Url>(base.error());
        if (!page) fatal("start-up window `" + description.label + "`: " + page.error().message);
        WindowRequest request;
        request.label = description.label;
        request.title = description.title;
        request.url = std::move(*page);
        if (auto created = create_window(std::move(request)); !created) {
            fatal("start-up window `" + description.label + "`: " + created.error().message);
        }
    }
    if (setup) {
        if (auto result = setup(); !result) {
            fatal("Failed to setup app: error encountered during setup hook: " +
                  result.error().message);
        }
    }
    run_handler_(RunEvent{RunEventKind::Ready, std::nullopt});
}

void ApplicationCore::release_tables() {
    events_.clear();
    channel_data_.clear();
    menus_.clear();
    decodes_.clear();
    resources_.clear();
    retired_.clear();
}

// Gives a handle by label, not a pointer, because the window may be destroyed at any time
// afterwards. The label must be valid and unused; a window still being created counts as used,
// since its entry is already in the table.
Result<WindowHandle> ApplicationCore::create_window(WindowRequest request) {
    if (!is_valid_label(request.label) || windows_.contains(request.label)) {
        return make_error(kCreateWindowFailed);
    }
    WindowPlan plan;
    // Moves only the shared base part. The label must be read from plan after this, while
    // request.url lies outside the base and is still good.
    static_cast<WindowOptions&>(plan) = std::move(static_cast<WindowOptions&>(request));
    plan.url = request.url.href();
    if (!plan.icon) plan.icon = to_host_image(definition_.default_window_icon);
    plan.scripts = build_script_list(ScriptListInput{
        .key = key_,
        .bridge_origin = backend_.scheme_origin(kBridgeScheme),
        .channel_script = backend_.channel_script(),
        .window_label = plan.label,
        .webview_label = plan.label,
        .freeze_prototype = definition_.freeze_prototype,
        .global_page_api = definition_.global_page_api,
        .isolation = definition_.isolation,
        .window_scripts = std::move(request.scripts),
        .isolated = backend_.isolated_channel(),
    });
    plan.schemes = {std::string(kAssetScheme), std::string(kBridgeScheme)};

    // Known before the backend returns: a page may call while it is created.
    windows_.emplace(plan.label, WindowEntry{nullptr, origin_of(request.url), next_page_++,
                                             origin_of(request.url)});
    auto created = backend_.create_window(plan, *this);
    // Looked up after the call, not kept from before it: the backend may report events while it
    // creates the window, and window_destroyed can have erased the entry.
    auto entry = windows_.find(plan.label);
    if (!created) {
        if (entry != windows_.end() && !entry->second.window) windows_.erase(entry);
        return created.error();
    }
    if (entry == windows_.end()) {
        // Destroyed while being created: nothing is left to keep.
        retired_.push_back(std::move(created.value()));
        return make_error(kCreateWindowFailed);
    }
    entry->second.window = std::move(created.value());
    // Made only now, so renderer_gone and load_failed do nothing for a window that is still being
    // created.
    recovery_.insert_or_assign(plan.label, PageRecovery(plan.url));
    menus_.sync_bars();  // the app menu, if a page has set one
    return WindowHandle(plan.label);
}

// The event is a notice: quit follows whatever the handler does. window_destroyed passes no code
// when the last window goes, and quit then gets 0.
void ApplicationCore::request_exit(std::optional<int> code) {
    if (ending_) return;
    run_handler_(RunEvent{RunEventKind::ExitRequested, code});
    backend_.quit(code.value_or(0));
}

// Decides whether a window may go now. True tells the caller to destroy it; false means that the
// page has been asked, and either answer_close or the timer set here settles the matter. An
// unresponsive page is not waited for, though the event is still emitted to it.
bool ApplicationCore::close_rule(std::string_view label) {
    auto it = windows_.find(label);
    const bool held = it != windows_.end() && it->second.responsive &&
                      events_.holds_close(kCloseRequestedEvent, label);
    // Asked once: a repeated request while the page decides waits with it.
    if (held && it->second.close == CloseState::Asking) return false;
    const EventTarget target{EventTarget::Kind::Window, std::string(label)};
    emit(kCloseRequestedEvent, &target, nlohmann::json(nullptr));
    if (!held) return true;
    WindowEntry& entry = it->second;
    entry.close = CloseState::Asking;
    // The number ties the timer to its own question. If request 1 is prevented and request 2 is
    // asked before the first timer fires, that timer finds close_request at 2 and leaves the
    // window alone.
    const std::uint64_t request = ++entry.close_request;
    backend_.post_delayed(close_wait_, [weak = weak_from_this(), name = std::string(label), request] {
        auto core = weak.lock();
        if (!core || core->ending_) return;
        auto found = core->windows_.find(name);
        // A page that has not answered by now may be hung: the player's
        // close wins.
        if (found != core->windows_.end() && found->second.close == CloseState::Asking &&
            found->second.close_request == request && found->second.window) {
            found->second.window->destroy();
        }
    });
    return false;
}

// Prevent is accepted only from the window's own document and only while a question is open. Close
// from that document destroys the window at once; from elsewhere, or with nothing asked, it is an
// ordinary request that may itself be held.
Result<void> ApplicationCore::answer_close(const Invocation& call, std::string_view label,
                                           CloseAnswer answer) {
    auto it = windows_.find(label);
    if (it == windows_.end() || !it->second.window) {
        return make_error("window `" + std::string(label) + "` not found");
    }
    WindowEntry& entry = it->second;
    const bool from_page = call.caller_role != FrameRole::Frame && call.webview_label == label &&
                           call.caller_origin == entry.document_origin;
    // Prevented counts as pending too, which lets a page finish later what it first held back, for
    // example after saving.
    const bool pending = entry.close != CloseState::Idle;
    if (answer == CloseAnswer::Close) {
        // Anyone else's "close" is a plain close request.
        if (!from_page || !pending) {
            if (close_rule(label)) entry.window->destroy();
            return {};
        }
        entry.window->destroy();
        return {};
    }
    if (!from_page) {
        return make_error("only the page of window `" + std::string(label) +
                          "` may answer its close requests");
    }
    if (entry.close != CloseState::Asking) {
        return make_error("window `" + std::string(label) + "` has no close request waiting for an answer");
    }
    // Leaving Asking also disarms the timer set in close_rule, which acts only on that state.
    entry.close = CloseState::Prevented;
    return {};
}

Result<void> ApplicationCore::check_listener_document(const Invocation& call) const {
    // Events run in the window's top-level document; the handler id of a
    // frame would name one of that document's callbacks.
    const std::string top = document_origin(call.webview_label);
    if (call.caller_role == FrameRole::Frame || (!top.empty() && call.caller_origin != top)) {
        return make_error(
            "event listeners are available to the window's top-level document only: "
            "this engine cannot deliver events to a frame");
    }
    return {};
}

// Null both for an unknown label and for a window whose creation has not finished. The table keeps
// ownership, so the pointer must not be kept across a trip through the event loop.
Window* ApplicationCore::find_window(std::string_view label) {
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second.window.get();
}

std::vector<std::string> ApplicationCore::window_labels() const {
    std::vector<std::string> labels;
    for (const auto& [label, entry] : windows_) {
        if (entry.window) labels.push_back(label);
    }
    return labels;
}

// Page numbers come from one counter shared by the windows, so a new document does not get the
// number of an earlier one, even under a reused label.
std::uint64_t ApplicationCore::page_of(std::string_view label) const {
    auto it = windows_.find(label);
    return it == windows_.end() ? 0 : it->second.page;
}

std::string ApplicationCore::document_origin(std::string_view label) const {
    auto it = windows_.find(label);
    return it == windows_.end() ? std::string() : it->second.document_origin;
}

Result<std::string> ApplicationCore::store_channel_data(std::string_view label,
                                                        std::vector<std::uint8_t> bytes) {
    // 128 random bits: a repeat means the random source is broken.
    std::array<std::uint8_t, 16> random{};
    if (auto drawn = backend_.random_bytes(random); !drawn) return drawn.error();
    std::string id;
    for (std::uint8_t byte : random) {
        constexpr char kHex[] = "0123456789abcdef";
        // Two digits per byte, high half first: 0x3c gives "3c". The 16 bytes make an id of 32
        // characters.
        id += kHex[byte >> 4];
        id += kHex[byte & 0xF];
    }
    if (channel_data_.contains(id)) return make_error("the random source repeated a channel data id");
    // The bytes belong to one document, not just to the window: label, page number and origin are
    // stored with them, and release_page drops them when the document goes.
    channel_data_.put(id, ChannelOwner{std::string(label), page_of(label), document_origin(label)},
                      std::move(bytes));
    return id;
}

// The origin of the address the window was created with; unlike document_origin it does not follow
// later navigation. An unknown label gives "null", the text browsers use for an opaque origin.
std::string ApplicationCore::window_origin(std::string_view label) const {
    auto it = windows_.find(label);
    return it == windows_.end() ? std::string("null") : it->second.origin;
}

// target picks the listeners, and owner, when given, narrows them to those of one window. A
// listener whose window has gone is skipped without an error.
void ApplicationCore::emit(std::string_view event, const EventTarget* target,
                           const nlohmann::json& payload, std::optional<std::string_view> owner) {
    // Serialised once, and carried once per document whatever the number of
    // its listeners.
    const std::string payload_text = script_json(payload);
    for (const auto& delivery : events_.deliveries(event, target)) {
        if (owner && delivery.owner != *owner) continue;
        if (Window* window = find_window(delivery.owner)) {
            window->evaluate_script(EventSystem::delivery_script(event, delivery, payload_text));
        }
    }
}

// A command must set run, called right here, or run_async, passed to a pool worker. run wins if
// both are set.
void ApplicationCore::run_command(const Command& command, Invocation call, CommandReply reply) {
    if (command.run) return command.run(*this, std::move(call), std::move(reply));
    run_async([run = command.run_async, call = std::move(call),
               reply = std::move(reply)](const AsyncContext& context) mutable {
        run(context, std::move(call), std::move(reply));
    });
}

void ApplicationCore::run_async(std::function<void(const AsyncContext&)> task) {
    if (!pool_) pool_ = std::make_unique<AsyncPool>(AsyncPool::default_size());
    pool_->submit([context = AsyncContext(weak_from_this(), backend_), task = std::move(task)] {
        task(context);
    });
}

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

void ApplicationCore::channel_message_from(std::string_view label, FrameRole role,
                                           std::string_view text,
                                           std::optional<std::string> source_url, ScriptSink reply) {
    bridge_->handle_channel(label, text, std::move(source_url), std::move(reply), role);
}

void ApplicationCore::relayed_call(std::string_view label, RelayedCall call, RelayReply reply) {
    bridge_->handle_relayed(label, std::move(call), std::move(reply));
}

// Once the core is ending, no page can hold a window back.
bool ApplicationCore::close_requested(std::string_view label) {
    if (ending_) return true;
    return close_rule(label);
}

// label is read after its entry is erased, so callers must not pass a view of the table's own key.
// The entry goes before the page's tables are released, so find_window no longer gives out the
// dying window meanwhile.
void ApplicationCore::window_destroyed(std::string_view label) {
    if (ending_) return;
    auto it = windows_.find(label);
    if (it == windows_.end()) return;
    // The backend may be inside this window's own destroy(): keep the object
    // until the event loop comes back to us.
    if (it->second.window) retired_.push_back(std::move(it->second.window));
    windows_.erase(it);
    if (auto recovery = recovery_.find(label); recovery != recovery_.end()) recovery_.erase(recovery);
    menus_.window_gone(label);
    release_page(label);
    dropped_files_.remove_owner(label);
    window_events_.forget(label);
    backend_.post([weak = weak_from_this()] {
        if (auto core = weak.lock()) core->retired_.clear();
    });
    if (windows_.empty()) request_exit(std::nullopt);
}

// Starts a new document in the window, with a new page number and origin and nothing left of the
// old page's listeners, resources or channel data. An address that cannot be parsed leaves the
// origin empty. A close question put to the old document can no longer be answered, so
// page_cannot_answer closes the window.
void ApplicationCore::document_committed(std::string_view label, std::string_view document_url) {
    if (ending_) return;
    auto it = windows_.find(label);
    if (it == windows_.end()) return;
    it->second.page = next_page_++;
    it->second.document_origin.clear();
    if (auto parsed = url::parse(document_url)) it->second.document_origin = origin_of(*parsed);
    it->second.responsive = true;
    page_cannot_answer(label);
    release_page(label);
}

void ApplicationCore::page_closed(std::string_view label) {
    if (ending_) return;
    auto it = windows_.find(label);
    if (it == windows_.end()) return;
    // As on a new document, but no page follows until the window navigates.
    it->second.page = next_page_++;
    it->second.document_origin.clear();
    page_cannot_answer(label);
    release_page(label);
}

// While a page is unresponsive, close_rule does not wait for it. One that hangs with a question
// open has its window closed now rather than when the timer runs out.
void ApplicationCore::page_responsive(std::string_view label, bool responsive) {
    if (ending_) return;
    auto it = windows_.find(label);
    if (it == windows_.end()) return;
    it->second.responsive = responsive;
    if (!responsive && it->second.close == CloseState::Asking) page_cannot_answer(label);
}

// Resets the close state, also from Prevented, but destroys the window only if a question was
// still open: a page that had prevented the close keeps its window.
void ApplicationCore::page_cannot_answer(std::string_view label) {
    auto it = windows_.find(label);
    if (it == windows_.end()) return;
    const bool asked = it->second.close == CloseState::Asking;
    it->second.close = CloseState::Idle;
    if (asked) destroy_later(label);
}

void ApplicationCore::destroy_later(std::string_view label) {
    // Reported from inside an engine signal: the window goes once it is over.
    backend_.post([weak = weak_from_this(), name = std::string(label)] {
        auto core = weak.lock();
        if (!core || core->ending_) return;
        if (Window* window = core->find_window(name)) window->destroy();
    });
}

void ApplicationCore::renderer_gone(std::string_view label, std::string_view page_url) {
    if (ending_) return;
    auto recovery = recovery_.find(label);
    Window* window = find_window(label);
    if (recovery == recovery_.end() || !window) return;
    // The page's document is gone with its renderer.
    document_committed(label);
    // window and recovery are still valid after document_committed, because a pending close only
    // posts the destruction. A step of neither kind below leaves the window as it is.
    const RecoveryStep step = recovery->second.renderer_gone(page_url, PageRecovery::Clock::now());
    if (step.kind == RecoveryStep::Kind::Reload) window->reload();
    if (step.kind == RecoveryStep::Kind::ShowPage) window->show_builtin_page(step.html, step.url);
}

bool ApplicationCore::load_failed(std::string_view label, std::string_view url, LoadFailure failure) {
    if (ending_) return false;
    auto recovery = recovery_.find(label);
    Window* window = find_window(label);
    if (recovery == recovery_.end() || !window) return false;
    const RecoveryStep step = recovery->second.load_failed(url, failure);
    if (step.kind != RecoveryStep::Kind::ShowPage) return false;
    window->show_builtin_page(step.html, step.url);
    return true;
}

// The bars are synced last because menus are kept as resources, and a menu bar may just have been
// dropped with them.
void ApplicationCore::release_page(std::string_view label) {
    events_.remove_owner(label);
    decodes_.remove_owner(label);
    resources_.remove_owner(label);
    channel_data_.remove_webview(label);
    menus_.sync_bars();
}

void ApplicationCore::menu_command(std::string_view label, std::uint32_t command) {
    if (ending_) return;
    menus_.pick(label, command);
}

void ApplicationCore::drag_event(std::string_view label, const DragEvent& event) {
    if (ending_) return;
    nlohmann::json payload = {{"paths", event.paths},
                              {"position", {{"x", event.x}, {"y", event.y}}}};
    // Only Enter and Drop carry the paths. Over and Leave keep the field as an empty array, so the
    // payload has the same shape for each kind.
    if (event.kind == DragKind::Over || event.kind == DragKind::Leave) {
        payload["paths"] = nlohmann::json::array();
    }
    // Remembered before the page hears of them: its first from_path call may
    // come straight from the listener.
    if (event.kind == DragKind::Drop) {
        dropped_files_.add(DocumentOwner{std::string(label), document_origin(label)}, page_of(label),
                           event.paths);
    }
    const EventTarget target{EventTarget::Kind::Window, std::string(label)};
    emit(drag_event_name(event.kind), &target, payload);
}

}  // namespace veloria::host

namespace veloria::host {

// The entry exists before its window does, so reports made during creation pass this check, while
// late ones from a destroyed window are dropped. The other window reports below are filtered the
// same way.
void ApplicationCore::window_resized(std::string_view label, PhysicalSize inner_size) {
    if (ending_ || !windows_.contains(label)) return;
    window_events_.report(label, kWindowResizedEvent, inner_size);
}

void ApplicationCore::window_moved(std::string_view label, PhysicalPosition outer_position) {
    if (ending_ || !windows_.contains(label)) return;
    window_events_.report(label, kWindowMovedEvent, outer_position);
}

void ApplicationCore::window_focus_changed(std::string_view label, bool focused) {
    if (ending_ || !windows_.contains(label)) return;
    window_events_.report(label, kWindowFocusEvent, focused);
}

void ApplicationCore::window_scale_changed(std::string_view label, double scale_factor,
                                           PhysicalSize inner_size) {
    if (ending_ || !windows_.contains(label)) return;
    window_events_.report(label, kWindowScaleChangedEvent,
                          {{"scaleFactor", scale_factor}, {"size", inner_size}});
}

void ApplicationCore::theme_changed(std::string_view label, Theme theme) {
    if (ending_ || !windows_.contains(label)) return;
    window_events_.report(label, kWindowThemeChangedEvent, theme_name(theme));
}

}  // namespace veloria::host
