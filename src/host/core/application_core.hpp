// The application's state behind Application and HostSink. Internal to the
// host: command groups and the bridge work on it. Lives on the event-loop
// thread; pool workers reach it only through AsyncContext.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "definition/app_definition.hpp"
#include "host/backend.hpp"
#include "host/bridge/bridge_host.hpp"
#include "host/bridge/command_registry.hpp"
#include "host/host_schemes.hpp"
#include "host/menus/menu_host.hpp"
#include "host/menus/menu_router.hpp"
#include "host/page_state/channel_data.hpp"
#include "host/page_state/dropped_files.hpp"
#include "host/page_state/event_system.hpp"
#include "host/page_state/image_decodes.hpp"
#include "host/page_state/page_recovery.hpp"
#include "host/page_state/resource_table.hpp"
#include "host/page_state/window_events.hpp"
#include "host/platform/async_pool.hpp"
#include "host/run_event.hpp"
#include "host/window_request.hpp"

namespace veloria::host {

class Bridge;

// Host event names (docs/bridge.md).
inline constexpr std::string_view kCloseRequestedEvent = "veloria:close-requested";
// Names with this prefix are the host's: pages may listen, never emit.
inline constexpr std::string_view kHostEventPrefix = "veloria:";

// Runs once the loop is ready, after the start-up windows: the program's
// setup hook, bound to the application by whoever built it.
using SetupStep = std::function<Result<void>()>;

class ApplicationCore final : public HostSink,
                              public BridgeHost,
                              public MenuHost,
                              public std::enable_shared_from_this<ApplicationCore> {
public:
    ApplicationCore(Backend& backend, std::string key, definition::AppDefinition definition);
    ~ApplicationCore() override;

    // Assembly steps after construction: fixed runtime, event loop, host
    // origins. The builder then registers the command groups.
    Result<void> assemble();
    Result<void> add_group(CommandGroup group) { return commands_.add(std::move(group)); }
    int run(SetupStep setup, RunEventHandler handler);

    Result<WindowHandle> create_window(WindowRequest request);
    void request_exit(std::optional<int> code) override;

    // Close rule: the close-requested event goes to every listener; the close
    // waits only for close handling made for it (a listener that holds
    // closes) in a page that can answer, and for at most the close wait.
    // Returns whether the window may be destroyed now.
    bool close_rule(std::string_view label) override;

    // The holding page's answer to the close request it was asked about:
    // `close` finishes the close (also one it prevented before), otherwise
    // the page keeps the window open. An answer from anywhere but that
    // window's top-level document, or with no request pending, is refused.
    enum class CloseAnswer { Prevent, Close };
    Result<void> answer_close(const Invocation& call, std::string_view label, CloseAnswer answer);

    // How long a close request waits for the page's answer.
    static constexpr std::chrono::milliseconds kCloseWait{5000};
    void set_close_wait(std::chrono::milliseconds wait) { close_wait_ = wait; }

    // Listeners are for the window's top-level document: refuses a call from
    // a frame, or from a document of another origin than the top one.
    Result<void> check_listener_document(const Invocation& call) const;

    Window* find_window(std::string_view label) override;
    std::size_t window_count() const { return windows_.size(); }
    // Labels of the windows that exist, in label order.
    std::vector<std::string> window_labels() const override;
    // Origin of the page the window was created for.
    std::string window_origin(std::string_view label) const;
    // Which top-level document the window's web view shows: changes with
    // every committed navigation, so an answer meant for an earlier page can
    // tell that its page is gone. Zero once the window is gone.
    std::uint64_t page_of(std::string_view label) const override;
    // Origin of the top-level document the window's web view shows now
    // (empty while unknown).
    std::string document_origin(std::string_view label) const;

    // Keeps `bytes` for the current top-level document of web view `label`
    // to fetch with plugin:channel|fetch; returns the piece's random id.
    Result<std::string> store_channel_data(std::string_view label, std::vector<std::uint8_t> bytes);

    // Delivers an event to the web views whose listeners it reaches; with
    // `owner`, only to the listeners of that web view's pages.
    void emit(std::string_view event, const EventTarget* target, const nlohmann::json& payload,
              std::optional<std::string_view> owner = std::nullopt);

    void run_async(std::function<void(const AsyncContext&)> task);
    bool async_pool_started() const { return pool_ != nullptr; }

    Backend& backend() { return backend_; }
    const definition::AppDefinition& definition() const { return definition_; }
    EventSystem& events() { return events_; }
    ChannelData& channel_data() { return channel_data_; }
    ResourceTable& resources() { return resources_; }
    ImageDecodes& decodes() { return decodes_; }
    const DroppedFiles& dropped_files() const { return dropped_files_; }
    MenuRouter& menus() { return menus_; }
    const CommandRegistry& commands() const override { return commands_; }
    const std::string& key() const override { return key_; }
    // The origins whose pages are local: the asset and bridge origins.
    const std::vector<std::string>& local_origins() const override { return local_origins_; }

    // BridgeHost
    const definition::PermissionSet& permissions() const override {
        return definition_.permission_set;
    }
    void run_command(const Command& command, Invocation call, CommandReply reply) override;

    // MenuHost
    void post(std::function<void()> task) override { backend_.post(std::move(task)); }
    void emit_to_owner(std::string_view event, std::string_view owner,
                       const nlohmann::json& payload) override {
        emit(event, nullptr, payload, owner);
    }

    // HostSink
    void scheme_request(std::string_view label, std::string_view scheme, SchemeRequest request,
                        SchemeResponder respond) override;
    void channel_message(std::string_view label, std::string_view text,
                         std::optional<std::string> source_url, ScriptSink reply) override;
    void channel_message_from(std::string_view label, FrameRole role, std::string_view text,
                              std::optional<std::string> source_url, ScriptSink reply) override;
    bool close_requested(std::string_view label) override;
    void window_destroyed(std::string_view label) override;
    void drag_event(std::string_view label, const DragEvent& event) override;
    void document_committed(std::string_view label, std::string_view url = {}) override;
    void renderer_gone(std::string_view label, std::string_view page_url) override;
    void page_closed(std::string_view label) override;
    void page_responsive(std::string_view label, bool responsive) override;
    bool load_failed(std::string_view label, std::string_view url, LoadFailure failure) override;
    void window_resized(std::string_view label, PhysicalSize inner_size) override;
    void window_moved(std::string_view label, PhysicalPosition outer_position) override;
    void window_focus_changed(std::string_view label, bool focused) override;
    void window_scale_changed(std::string_view label, double scale_factor,
                              PhysicalSize inner_size) override;
    void theme_changed(std::string_view label, Theme theme) override;
    void menu_command(std::string_view label, std::uint32_t command) override;
    void relayed_call(std::string_view label, RelayedCall call, RelayReply reply) override;

private:
    // Where a close request of a window stands with its page.
    enum class CloseState { Idle, Asking, Prevented };

    struct WindowEntry {
        std::unique_ptr<Window> window;  // null while the backend creates it
        std::string origin;
        std::uint64_t page = 0;
        std::string document_origin;
        CloseState close = CloseState::Idle;
        std::uint64_t close_request = 0;  // counts the requests a page was asked
        bool responsive = true;
    };

    void on_ready(const SetupStep& setup);
    void release_tables();
    // Drops what the pages of web view `label` hold in the host.
    void release_page(std::string_view label);
    // The page of `label` is gone or cannot answer: a close it was being
    // asked about goes ahead.
    void page_cannot_answer(std::string_view label);
    // Destroys the window once the current call into the core has returned.
    void destroy_later(std::string_view label);

    Backend& backend_;
    std::string key_;
    definition::AppDefinition definition_;
    RunEventHandler run_handler_;
    std::vector<std::string> local_origins_;
    std::map<std::string, WindowEntry, std::less<>> windows_;
    // Windows the backend reported destroyed, kept until the current call
    // into the backend has returned.
    std::vector<std::unique_ptr<Window>> retired_;
    EventSystem events_;
    ChannelData channel_data_;
    ResourceTable resources_;
    ImageDecodes decodes_;
    DroppedFiles dropped_files_;
    // After the table: it goes first, while the menus it names still exist.
    MenuRouter menus_{*this};
    CommandRegistry commands_;
    std::unique_ptr<Bridge> bridge_;
    WindowEvents window_events_;
    std::unique_ptr<AsyncPool> pool_;
    // Per window: how it gets its page back after a crash or a failed load.
    std::map<std::string, PageRecovery, std::less<>> recovery_;
    std::uint64_t next_page_ = 1;
    std::chrono::milliseconds close_wait_ = kCloseWait;
    bool ending_ = false;
};

}  // namespace veloria::host
