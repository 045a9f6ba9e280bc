/*
 * Tests build_app_with and run_event_loop against FakeLoop, an event loop that records the windows
 * asked of it, the view environment it was made with and the exit code requested. BuildTest's
 * builder replaces the loop factory and the error-line sink, so each test can read the results
 * back from a shared Record. settings supplies one window, a fixed identifier, the default command
 * decision and one start script. The tests cover plugin and state registration, per-builder keys,
 * a failing loop, the main-thread rule, window creation order, and how a failed setup ends.
 */
#include "shell/app_internal.hpp"

#include <gtest/gtest.h>
#include <regex>
#include <thread>

namespace tressival::shell {
namespace {

// An event loop that records what the shell asks of it.
struct FakeLoop final : EventLoop {
    struct Record {
        std::vector<std::string> created;
        ViewEnvironment environment;
        std::optional<std::string> fail_window;
        int exit_code = 0;
        bool exit_called = false;
    };
    explicit FakeLoop(std::shared_ptr<Record> r) : record(std::move(r)) {}

    Result<void, ShellError> create_window(const WindowSpec& spec,
                                           const std::optional<WindowIcon>&) override {
        // Creation fails only for the label named in fail_window; every other label is recorded in
        // order.
        if (record->fail_window == spec.label) {
            return unexpected(ShellError{"no view for " + spec.label});
        }
        record->created.push_back(spec.label);
        return {};
    }
    int run(std::function<void()> on_start) override {
        on_start();
        // on_start runs synchronously, and the result is the code passed to exit, or 0 when exit
        // was never called.
        return record->exit_called ? record->exit_code : 0;
    }
    void exit(int code) override {
        record->exit_called = true;
        record->exit_code = code;
    }
    std::shared_ptr<Record> record;
};

WindowSpec window(std::string label, bool create = true) {
    WindowSpec spec;
    spec.label = std::move(label);
    spec.create = create;
    return spec;
}

class BuildTest : public ::testing::Test {
  protected:
    AppBuilder builder(std::vector<std::string>* lines = nullptr) {
        AppBuilder made = new_app_builder();
        AppParts& parts = AppBuilderAccess::parts(made);
        // The factory captures record_ as it stands when builder is called, so a test that
        // replaces record_ must do so before calling builder.
        parts.loop_factory = [record = record_](ViewEnvironment environment) {
            record->environment = std::move(environment);
            return Result<std::unique_ptr<EventLoop>, ShellError>(std::make_unique<FakeLoop>(record));
        };
        // Lines go to the given vector, or are dropped when none is given.
        parts.stderr_line = [lines](std::string_view line) {
            if (lines != nullptr) {
                lines->emplace_back(line);
            }
        };
        return made;
    }

    ShellSettings settings(std::vector<WindowSpec> windows = {window("main")}) {
        ShellSettings s;
        s.application_identifier = "com.example.tressival.win";
        s.windows = std::move(windows);
        // Each command request goes to decide_command_access with a default CommandAuthority.
        s.decide = [](std::string_view name, const permissions::CommandRequest& request) {
            return permissions::decide_command_access(permissions::CommandAuthority{}, name, request);
        };
        s.view_start_scripts = {"probe();"};
        return s;
    }

    std::shared_ptr<FakeLoop::Record> record_ = std::make_shared<FakeLoop::Record>();
};

TEST_F(BuildTest, RegistersThePluginsAndStateInOrder) {
    AppBuilder made = builder();
    const std::string script = AppBuilderAccess::parts(made).page_script;
    const std::string bridge_script = AppBuilderAccess::parts(made).bridge_script;
    auto app = build_app_with(std::move(made), settings());
    ASSERT_TRUE(app) << app.error().message;
    AppManager& manager = *app->state().manager;
    // The plugins must be registered in exactly this order.
    EXPECT_EQ(manager.plugins().names(),
              (std::vector<std::string>{"path", "event", "window", "webview", "app", "resources", "image",
                                        "menu", "truss-ipc-channel"}));
    EXPECT_NE(manager.state().get<ProcessEnvironment>(), nullptr);
    EXPECT_FALSE(manager.state().get<ProcessEnvironment>()->arguments.empty());
    EXPECT_NE(manager.state().get<ScopeRegistry>(), nullptr);
    EXPECT_NE(manager.state().get<ChannelDataQueue>(), nullptr);
    // Every view gets the page script first, then the context's scripts.
    EXPECT_EQ(record_->environment.start_scripts, (std::vector<std::string>{script, "probe();"}));
    EXPECT_EQ(record_->environment.bridge_script, bridge_script);
    EXPECT_EQ(record_->environment.profile_identifier, "com.example.tressival.win");
    // Setup happens only inside run_event_loop, so building alone leaves setup_done false.
    EXPECT_FALSE(app->state().setup_done);
}

TEST_F(BuildTest, EachBuilderCarriesItsOwnKeyInItsPageScript) {
    AppBuilder first_builder = new_app_builder();
    AppBuilder second_builder = new_app_builder();
    const AppParts& first = AppBuilderAccess::parts(first_builder);
    const AppParts& second = AppBuilderAccess::parts(second_builder);
    EXPECT_NE(first.key.text(), second.key.text());
    // Only the bridge's own world gets the key; the page's world never holds it.
    EXPECT_NE(first.bridge_script.find('"' + first.key.text() + '"'), std::string::npos);
    EXPECT_EQ(first.bridge_script.find(second.key.text()), std::string::npos);
    EXPECT_EQ(first.page_script.find(first.key.text()), std::string::npos);
    EXPECT_EQ(first.page_script, second.page_script);
    // A leftover @NAME@ placeholder would mean a substitution was not made in either script.
    const std::regex placeholder("@[A-Z]+@");
    for (const std::string* script : {&first.page_script, &first.bridge_script}) {
        EXPECT_FALSE(std::regex_search(*script, placeholder)) << *script;
    }
}

TEST_F(BuildTest, FailsWhenTheEventLoopCannotBeMade) {
    AppBuilder made = builder();
    AppBuilderAccess::parts(made).loop_factory = [](ViewEnvironment) {
        return Result<std::unique_ptr<EventLoop>, ShellError>(
            unexpected(ShellError{"cannot open a display"}));
    };
    auto app = build_app_with(std::move(made), settings());
    ASSERT_FALSE(app);
    EXPECT_EQ(app.error().debug_description(), "cannot open a display");
}

TEST_F(BuildTest, RefusesToMakeTheLoopOffTheMainThread) {
    std::optional<Result<App, ShellError>> app;
    // Built on another thread, the app must fail with a message naming the main thread, and no
    // window may be created.
    std::thread([&] { app.emplace(build_app_with(builder(), settings())); }).join();
    ASSERT_FALSE(*app);
    EXPECT_NE(app->error().message.find("main thread"), std::string::npos);
    EXPECT_TRUE(record_->created.empty());
}

TEST_F(BuildTest, RunCreatesTheWindowsToCreateThenRunsTheHook) {
    AppBuilder made = builder();
    std::vector<std::string> order;
    AppBuilderAccess::parts(made).setup_hook = [&](AppManager&) -> Result<void, ShellError> {
        order = record_->created;
        return {};
    };
    // hidden has create set to false, so only main and second are created, in that order, before
    // the hook runs.
    auto s = settings({window("main"), window("hidden", false), window("second")});
    bool assets_set_up = false;
    s.setup_assets = [&] { assets_set_up = true; };
    auto app = build_app_with(std::move(made), std::move(s));
    ASSERT_TRUE(app);
    EXPECT_EQ(run_event_loop(*app), 0);
    EXPECT_EQ(order, (std::vector<std::string>{"main", "second"}));
    EXPECT_TRUE(assets_set_up);
    EXPECT_TRUE(app->state().setup_done);
}

TEST_F(BuildTest, AFailedSetupEndsWith101AndSaysWhy) {
    struct Case {
        std::optional<std::string> failing_window;
        bool hook_fails;
        std::string line;
    };
    const Case cases[] = {
        {"main", false, "Failed to setup app: no view for main"},
        {std::nullopt, true, "Failed to setup app: hook failed"},
    };
    for (const Case& c : cases) {
        // A fresh record for each case, made before builder() so that the new factory captures it.
        record_ = std::make_shared<FakeLoop::Record>();
        record_->fail_window = c.failing_window;
        std::vector<std::string> lines;
        AppBuilder made = builder(&lines);
        bool hook_ran = false;
        AppBuilderAccess::parts(made).setup_hook = [&](AppManager&) -> Result<void, ShellError> {
            hook_ran = true;
            if (c.hook_fails) {
                return unexpected(ShellError{"hook failed"});
            }
            return {};
        };
        auto app = build_app_with(std::move(made), settings({window("main"), window("second")}));
        ASSERT_TRUE(app);
        testing::internal::CaptureStderr();
        const int code = run_event_loop(*app);
        const std::string err = testing::internal::GetCapturedStderr();
        // A failed setup makes run_event_loop return 101 and write one line on standard error,
        // prefixed "Failed to setup app: ".
        EXPECT_EQ(code, 101);
        EXPECT_EQ(err, c.line + "\n");
        // When main fails to open, setup stops there, so the hook runs only in the case where
        // every window opens.
        EXPECT_EQ(hook_ran, c.hook_fails) << "the set-up went on after a window failed";
    }
}

} // namespace
} // namespace tressival::shell
