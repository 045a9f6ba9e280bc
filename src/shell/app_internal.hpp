#pragma once

#include "shell/app.hpp"
#include "shell/app_manager.hpp"
#include "shell/event_loop.hpp"

#include <functional>
#include <memory>
#include <optional>

// The builder's parts and the built application's record, shared by the build and run steps and by
// their tests.
namespace tressival::shell {

using SetupHook = std::function<Result<void, ShellError>(AppManager&)>;

struct AppParts {
    InvokeKey key;
    std::string page_script;   // in the page's own script world
    std::string bridge_script; // in the bridge's script world, with the key
    CommandHandler command_handler; // the default handles nothing
    SetupHook setup_hook;           // the default does nothing and succeeds
    bool event_loop_any_thread = false;
    DeviceEvents device_event_filter = DeviceEvents::while_in_foreground;
    EventLoopFactory loop_factory;
    CommandBridge::LineWriter stderr_line;
};

struct AppBuilderAccess {
    static AppParts& parts(AppBuilder& builder) { return *builder.parts_; }
};

struct App::State {
    std::shared_ptr<AppManager> manager; // declared first: outlives the loop, whose views call into it
    std::unique_ptr<EventLoop> loop;
    SetupHook setup_hook;
    bool setup_done = false;
};

// The build step over settings already taken from the context.
Result<App, ShellError> build_app_with(AppBuilder builder, ShellSettings settings);

// The run step up to the process exit: returns the exit code.
int run_event_loop(App& app);

} // namespace tressival::shell
