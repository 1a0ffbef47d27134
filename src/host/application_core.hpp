// The application's state behind Application and HostSink. Internal to the
// host: command groups and the bridge work on it. Lives on the event-loop
// thread; pool workers reach it only through AsyncContext.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "definition/app_definition.hpp"
#include "host/async_pool.hpp"
#include "host/backend.hpp"
#include "host/channel_data.hpp"
#include "host/command_registry.hpp"
#include "host/dropped_files.hpp"
#include "host/event_system.hpp"
#include "host/resource_table.hpp"
#include "host/run_event.hpp"
#include "host/window_request.hpp"

namespace veloria::host {

class Application;
class Bridge;

// The host's scheme names (docs/bridge.md).
inline constexpr std::string_view kAssetScheme = "velasset";
inline constexpr std::string_view kBridgeScheme = "velbridge";

// Host event names (docs/bridge.md).
inline constexpr std::string_view kCloseRequestedEvent = "veloria:close-requested";

using SetupHookFn = std::function<Result<void>(Application&)>;

class ApplicationCore final : public HostSink, public std::enable_shared_from_this<ApplicationCore> {
public:
    ApplicationCore(Backend& backend, std::string key, SetupHookFn hook,
                    definition::AppDefinition definition);
    ~ApplicationCore() override;

    // Assembly steps after construction: fixed runtime, event loop, groups.
    Result<void> assemble();
    int run(Application& app, RunEventHandler handler);

    Result<WindowHandle> create_window(WindowRequest request);
    void request_exit(std::optional<int> code);

    // Close rule: a page listener for the close-requested event that targets
    // this window cancels the close; the event is delivered either way.
    // Returns whether the window may be destroyed now.
    bool close_rule(std::string_view label);

    Window* find_window(std::string_view label);
    std::size_t window_count() const { return windows_.size(); }
    // Origin of the page the window was created for.
    std::string window_origin(std::string_view label) const;
    // Which top-level document the window's web view shows: changes with
    // every committed navigation, so an answer meant for an earlier page can
    // tell that its page is gone. Zero once the window is gone.
    std::uint64_t page_of(std::string_view label) const;

    // Delivers an event to the web views whose listeners it reaches.
    void emit(std::string_view event, const EventTarget* target, const nlohmann::json& payload);

    void run_async(std::function<void(const AsyncContext&)> task);
    bool async_pool_started() const { return pool_ != nullptr; }

    Backend& backend() { return backend_; }
    const definition::AppDefinition& definition() const { return definition_; }
    EventSystem& events() { return events_; }
    ChannelData& channel_data() { return channel_data_; }
    ResourceTable& resources() { return resources_; }
    const DroppedFiles& dropped_files() const { return dropped_files_; }
    const CommandRegistry& commands() const { return commands_; }
    const std::string& key() const { return key_; }
    // The origins whose pages are local: the asset and bridge origins.
    const std::vector<std::string>& local_origins() const { return local_origins_; }

    // HostSink
    void scheme_request(std::string_view label, std::string_view scheme, SchemeRequest request,
                        SchemeResponder respond) override;
    void channel_message(std::string_view label, std::string_view text,
                         std::optional<std::string> source_url, ScriptSink reply) override;
    bool close_requested(std::string_view label) override;
    void window_destroyed(std::string_view label) override;
    void drag_event(std::string_view label, const DragEvent& event) override;
    void document_committed(std::string_view label) override;

private:
    struct WindowEntry {
        std::unique_ptr<Window> window;  // null while the backend creates it
        std::string origin;
        std::uint64_t page = 0;
    };

    void on_ready(Application& app);
    void release_tables();
    // Drops what the pages of web view `label` hold in the host.
    void release_page(std::string_view label);

    Backend& backend_;
    std::string key_;
    SetupHookFn setup_hook_;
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
    DroppedFiles dropped_files_;
    CommandRegistry commands_;
    std::unique_ptr<Bridge> bridge_;
    std::unique_ptr<AsyncPool> pool_;
    std::uint64_t next_page_ = 1;
    bool ending_ = false;
};

}  // namespace veloria::host
