// Start-up, the setup hook, the game window request and shutdown, through
// the headless backend.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <fstream>

#include "host/app_builder.hpp"
#include "host/platform/fatal.hpp"
#include "host_fixture.hpp"
#include "main/scripts/hotkey_script.hpp"
#include "main/setup_hook.hpp"
#include "main/startup.hpp"

namespace veloria::host::testing {
namespace {

// For tests in which the definition must succeed, so that the failure they expect comes from a
// later step.
Result<definition::AppDefinition> good_definition() { return definition::build_app_definition({}); }

// The tests declare the backend before the application, so that it is destroyed after it.
std::unique_ptr<Application> build_app(HeadlessBackend& backend, SetupHook hook) {
    auto builder = AppBuilder::make_default(backend);
    builder.set_setup_hook(std::move(hook));
    return std::move(builder.build(test_definition()).value());
}

TEST(StartupTest, GameWindowAndShutdownWithStatusZero) {
    HeadlessBackend backend;
    // The user closes the window once the loop runs.
    backend.post([&] { backend.window("main")->destroy(); });
    // The task posted above stays queued until the loop runs, after the ready callback, so "main"
    // already exists when it is destroyed. As the only window, its end brings the loop to status
    // 0.
    const int status = veloria::main::run_client(backend, [] {
        // One pixel of four distinct bytes, so the icon check below can recognise exactly this
        // image in the plan.
        return std::optional<definition::RgbaImage>(definition::RgbaImage{1, 1, {1, 2, 3, 4}});
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(backend.event_loop_created);
    ASSERT_EQ(backend.created_plans.size(), 1u);
    const WindowPlan& plan = backend.created_plans[0];
    EXPECT_EQ(plan.label, "main");
    EXPECT_EQ(plan.url, std::string(definition::game_page_url()));
    EXPECT_EQ(plan.title, "Veloria Ascent");
    EXPECT_TRUE(plan.fullscreen);
    EXPECT_FALSE(plan.decorations);
    EXPECT_TRUE(plan.resizable);
    EXPECT_TRUE(plan.focused);
    EXPECT_TRUE(plan.centred);
    EXPECT_EQ(plan.inner_size.width, 1280);
    EXPECT_EQ(plan.inner_size.height, 720);
    // ASSERT rather than EXPECT, because the next lines dereference the optional.
    ASSERT_TRUE(plan.min_inner_size);
    EXPECT_EQ(plan.min_inner_size->width, 960);
    EXPECT_EQ(plan.min_inner_size->height, 600);
    EXPECT_FALSE(plan.max_inner_size);
    ASSERT_TRUE(plan.icon) << "no icon of its own: the default window icon";
    EXPECT_EQ(plan.icon->pixels, (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(plan.schemes, (std::vector<std::string>{"velasset", "velbridge"}));
    // Only the first and the last script are fixed here, and at least two are needed for them to
    // be different entries. Scripts may be added between them without touching this test.
    ASSERT_GE(plan.scripts.size(), 2u);
    EXPECT_EQ(plan.scripts.front().source, backend.channel_script());
    EXPECT_EQ(plan.scripts.back().source, std::string(veloria::main::fullscreen_hotkey_script()));
    EXPECT_TRUE(plan.scripts.back().main_frame_only);
}

TEST(StartupTest, CommandGroupsInTheFixedOrder) {
    HeadlessBackend backend;
    auto core = std::make_shared<ApplicationCore>(backend, "k", test_definition());
    // The list is compared whole, so a new command group must be entered here at its exact place.
    ASSERT_TRUE(assemble_core(*core));
    // Groups not implemented yet are skipped, never reordered; no tray group.
    EXPECT_EQ(core->commands().group_names(),
              (std::vector<std::string>{"path", "event", "window", "webview", "app", "resources", "image", "menu", "channel"}));
}

TEST(StartupTest, RunEventsAndExitWithCode) {
    HeadlessBackend backend;
    int hook_calls = 0;
    auto app = build_app(backend, [&](Application& a) -> Result<void> {
        ++hook_calls;
        EXPECT_EQ(a.window_count(), 0u) << "no start-up windows before the hook";
        auto created = a.create_window(veloria::main::game_window_request(definition::game_page_url()));
        if (!created) return created.error();
        // Posted instead of called, so the exit is requested from the running loop, after the hook
        // has returned and the window is set up.
        backend.post([&a] { a.request_exit(3); });
        return {};
    });
    std::vector<std::string> events;
    const int status = app->run([&](const RunEvent& e) {
        switch (e.kind) {
            case RunEventKind::Ready: events.push_back("ready"); break;
            case RunEventKind::ExitRequested:
                // The code given to request_exit appears here as "exit-requested:3" and again as
                // the status that run returns.
                events.push_back("exit-requested:" + (e.exit_code ? std::to_string(*e.exit_code) : "none"));
                break;
            case RunEventKind::Exit: events.push_back("exit"); break;
        }
    });
    EXPECT_EQ(status, 3);
    EXPECT_EQ(hook_calls, 1);
    EXPECT_EQ(events, (std::vector<std::string>{"ready", "exit-requested:3", "exit"}));
    // The lookup still finds the window after the run because it was hidden, not destroyed; a
    // destroyed one leaves the backend's table.
    EXPECT_TRUE(backend.window("main")->hidden()) << "remaining windows are hidden at the end";
}

TEST(StartupTest, LastWindowGoneRequestsExitWithoutCode) {
    HeadlessBackend backend;
    auto app = build_app(backend, [&](Application& a) -> Result<void> {
        auto request = veloria::main::game_window_request(definition::game_page_url());
        if (auto created = a.create_window(request); !created) return created.error();
        request.label = "second";
        if (auto created = a.create_window(std::move(request)); !created) return created.error();
        // The headless loop runs tasks in the order they were posted. The first window is
        // therefore gone when the second task checks that the loop has not been told to quit.
        backend.post([&] { backend.window("main")->destroy(); });
        backend.post([&] {
            EXPECT_FALSE(backend.quit_status) << "one window is still open";
            backend.window("second")->destroy();
        });
        return {};
    });
    std::vector<std::optional<int>> requested;
    const int status = app->run([&](const RunEvent& e) {
        if (e.kind == RunEventKind::ExitRequested) requested.push_back(e.exit_code);
    });
    EXPECT_EQ(status, 0);
    // One request in all, from the second window's end, and without a code; the status then falls
    // to 0.
    EXPECT_EQ(requested, (std::vector<std::optional<int>>{std::nullopt}));
}

TEST(StartupTest, WindowLabelsAreCheckedAndUnique) {
    HeadlessBackend backend;
    auto app = build_app(backend, nullptr);
    auto request = veloria::main::game_window_request(definition::game_page_url());
    ASSERT_TRUE(app->create_window(request));
    // "main" is already taken, the empty label is refused, and the other two contain a space and a
    // dot.
    for (const std::string label : {"main", "", "bad label", "a.b"}) {
        SCOPED_TRACE(label);
        request.label = label;
        auto refused = app->create_window(request);
        ASSERT_FALSE(refused);
        // All four refusals share one message, so it does not tell a duplicate from a malformed
        // label.
        EXPECT_EQ(refused.error().message, "failed to create window");
    }
    EXPECT_EQ(backend.created_plans.size(), 1u) << "refused before the backend is asked";
    // Upper case, a hyphen, an underscore and a digit are all allowed.
    request.label = "zweites-Fenster_2";
    EXPECT_TRUE(app->create_window(request));
}

TEST(StartupTest, BackendErrorReachesTheHookUnchanged) {
    HeadlessBackend backend;
    // Makes the backend's create_window return this text before it records a plan.
    backend.fail_create_window = "failed to create webview: no runtime";
    auto app = build_app(backend, nullptr);
    std::optional<Error> seen;
    // Called directly, without run(), so the error can be inspected as a result; through run() it
    // would end the process, as the death test below shows.
    auto result = veloria::main::game_window_setup_hook(*app);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "failed to create webview: no runtime");
    EXPECT_EQ(app->window_count(), 0u);
}

// Limits the address space to what is mapped now plus 4 MiB.
void leave_no_room_for_a_large_stack() {
    // The first number in statm is the total program size, counted in pages.
    std::ifstream statm("/proc/self/statm");
    unsigned long pages = 0;
    statm >> pages;
    // With 50,000 mapped pages of 4,096 bytes the limit is 204,800,000 + 4,194,304 = 208,994,304
    // bytes. An 8 MiB stack no longer fits in what is left.
    const rlim_t limit = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + 4 * 1024 * 1024;
    // The hard limit is lowered too, and an unprivileged process cannot raise it again, so call
    // this only inside a death test's child process.
    rlimit rl{limit, limit};
    setrlimit(RLIMIT_AS, &rl);
}

// The fatal texts of start-up, each ending the process.
class StartupDeathTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Runs the binary again for each death statement instead of only forking, which matters
        // where threads may exist. Code before the statement in the same test therefore runs in
        // the child as well.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // Keeps the expected texts independent of the environment the tests are started from.
        unsetenv(kBacktraceVariable);
    }
};

TEST_F(StartupDeathTest, SetupHookErrorIsFatal) {
    const std::string hint = "\nhint: set the environment variable VELORIA_BACKTRACE=1";
    // The window cannot be created.
    EXPECT_DEATH(
        {
            HeadlessBackend backend;
            backend.fail_create_window = "failed to create window";
            veloria::main::run_client_with(backend, good_definition);
        },
        "thread 'main' \\(id [0-9]+\\) at [^\n]*application_core.cpp:[0-9]+:[0-9]+:\n"
        "Failed to setup app: error encountered during setup hook: failed to create window" + hint);
    // Another window already holds the label.
    EXPECT_DEATH(
        {
            HeadlessBackend backend;
            auto app = build_app(backend, [](Application& a) -> Result<void> {
                // This first window takes the label, and its result is dropped on purpose; the
                // hook then asks for the same label and is refused.
                auto request = veloria::main::game_window_request(definition::game_page_url());
                (void)a.create_window(request);
                return veloria::main::game_window_setup_hook(a);
            });
            app->run(nullptr);
        },
        "\nFailed to setup app: error encountered during setup hook: failed to create window\n");
}

TEST_F(StartupDeathTest, GameUrlThatDoesNotParse) {
    // The space in the host keeps the address from parsing. The pattern leaves the parser's own
    // wording open and fixes only the prefix and the hint.
    EXPECT_DEATH(veloria::main::game_window_request("https://exa mple.com/"),
                 "setup_hook.cpp:[0-9]+:[0-9]+:\ngame url: [^\n]+\nhint:");
}

TEST_F(StartupDeathTest, AssemblyFailure) {
    // The definition is good, so the event loop is the only step that can fail; its message must
    // come through inside the printed error.
    EXPECT_DEATH(
        {
            HeadlessBackend backend;
            backend.fail_event_loop = "no display";
            veloria::main::run_client_with(backend, good_definition);
        },
        "thread 'main' [^\n]*startup.cpp:[0-9]+:[0-9]+:\n"
        "Veloria desktop failed to start: Error \\{ message: \"no display\", location: \"[^\"]+\" \\}\n");
}

TEST_F(StartupDeathTest, DefinitionFailureOnTheDefinitionThread) {
    // The error is reported by the thread that builds the definition, so its name appears instead
    // of 'main'. The location is in this test file because it comes from the make_error call
    // below, not from the place where the process ends.
    EXPECT_DEATH(
        {
            HeadlessBackend backend;
            veloria::main::run_client_with(backend, []() -> Result<definition::AppDefinition> {
                return make_error("version `x` is not a semantic version");
            });
        },
        "thread 'veloria-definition-builder' \\(id [0-9]+\\) at [^\n]*startup_test.cpp:[0-9]+:[0-9]+:\n"
        "version `x` is not a semantic version\n");
}

TEST_F(StartupDeathTest, DefinitionThreadCannotStart) {
    // The limit is set inside the statement so that it binds only the child process; set in the
    // parent, it would stay for the tests that follow.
    EXPECT_DEATH(
        {
            leave_no_room_for_a_large_stack();
            HeadlessBackend backend;
            veloria::main::run_client_with(backend, good_definition);
        },
        "thread 'main' [^\n]*startup.cpp:[0-9]+:[0-9]+:\n"
        "unable to create thread with 8MiB stack: os error [0-9]+ \\([^\n]+\\)\n");
}

TEST_F(StartupDeathTest, RandomSourceFailure) {
    // Creating the builder is enough to fail, since the key is drawn there, before any definition
    // is given.
    EXPECT_DEATH(
        {
            HeadlessBackend backend;
            backend.fail_random = "random source unavailable";
            AppBuilder::make_default(backend);
        },
        "\ncannot draw the bridge key from the random source: random source unavailable\n");
}

}  // namespace
}  // namespace veloria::host::testing
