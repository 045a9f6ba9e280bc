#include "shell/app.hpp"

#include "shell/app_internal.hpp"
#include "shell/drop_lines.hpp"
#include "shell/page_script.hpp"
#include "shell/platform.hpp"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace tressival::shell {

AppBuilder::AppBuilder(std::unique_ptr<AppParts> parts) : parts_(std::move(parts)) {}
AppBuilder::AppBuilder(AppBuilder&&) noexcept = default;
AppBuilder& AppBuilder::operator=(AppBuilder&&) noexcept = default;
AppBuilder::~AppBuilder() = default;

App::App(std::unique_ptr<State> state) : state_(std::move(state)) {}
App::App(App&&) noexcept = default;
App& App::operator=(App&&) noexcept = default;
App::~App() = default;

AppBuilder new_app_builder() {
    InvokeKey key = InvokeKey::generate();
    std::string bridge_script = render_bridge_script(key.text());
    return AppBuilder(std::make_unique<AppParts>(AppParts{
        .key = std::move(key),
        .page_script = render_page_script(),
        .bridge_script = std::move(bridge_script),
        .command_handler = {},
        .setup_hook = [](AppManager&) -> Result<void, ShellError> { return {}; },
        .event_loop_any_thread = false,
        .device_event_filter = DeviceEvents::while_in_foreground,
        .loop_factory = &platform::create_event_loop,
        .stderr_line = &write_drop_line,
    }));
}

Result<App, ShellError> build_app_with(AppBuilder builder, ShellSettings settings) {
    AppParts& parts = AppBuilderAccess::parts(builder);

    // 1. The manager takes the context (inside the settings) and the builder's parts.
    auto manager =
        std::make_shared<AppManager>(std::move(settings), parts.key, std::move(parts.page_script),
                                     std::move(parts.bridge_script), std::move(parts.command_handler),
                                     std::move(parts.stderr_line));

    // 4. The event loop, on the main thread only. (Accelerator hooks and runtime provisioning are the
    // business of the platforms that have them.)
    if (!parts.event_loop_any_thread && !platform::on_main_thread()) {
        return unexpected(
            ShellError{"initializing the event loop outside of the main thread is not allowed"});
    }
    AppManager* shared = manager.get();
    auto loop = parts.loop_factory(ViewEnvironment{
        .profile_identifier = manager->settings().application_identifier,
        .start_scripts = manager->view_start_scripts(),
        .bridge_script = manager->bridge_script(),
        .bridge = [shared](const TransportRequest& request) { return shared->handle_request(request); },
        .own_origin = manager->settings().own_origin,
        .fixed_runtime_folder = manager->settings().fixed_runtime_folder,
    });
    if (!loop) {
        return unexpected(std::move(loop.error()));
    }
    // 5. Raw device input, as the builder asks.
    (*loop)->set_device_event_filter(parts.device_event_filter);

    // 6. The application record.
    auto state = std::make_unique<App::State>();
    state->manager = manager;
    state->loop = std::move(*loop);
    state->setup_hook = std::move(parts.setup_hook);

    const auto settings_of = [shared](std::string_view name) { return shared->plugin_settings(name); };

    // 8. The built-in plugins, each initialised as it is registered.
    for (std::string_view name : builtin_plugin_names) {
        if (auto done = manager->plugins().register_plugin(make_builtin_plugin(name), *manager, settings_of);
            !done) {
            return unexpected(std::move(done.error()));
        }
    }

    // 9. The managed state's three values.
    manager->state().manage<ProcessEnvironment>(ProcessEnvironment{platform::command_line()});
    manager->state().manage<ScopeRegistry>();
    manager->state().manage<ChannelDataQueue>();

    // 10. The bridge's channel-data plugin.
    auto channel = make_channel_plugin();
    if (!channel) {
        return unexpected(std::move(channel.error()));
    }
    if (auto done = manager->plugins().register_plugin(std::move(*channel), *manager, settings_of); !done) {
        return unexpected(std::move(done.error()));
    }

    // 11. Every plugin once more, under the store's lock.
    if (auto done = manager->plugins().initialize_all(*manager, settings_of); !done) {
        return unexpected(std::move(done.error()));
    }
    return App(std::move(state));
}

int run_event_loop(App& app) {
    App::State& state = app.state();
    std::optional<ShellError> setup_error;
    const int code = state.loop->run([&] {
        state.setup_done = true;
        AppManager& manager = *state.manager;
        for (const WindowSpec& window : manager.settings().windows) {
            if (!window.create) {
                continue;
            }
            if (auto created = state.loop->create_window(window, manager.settings().window_icon); !created) {
                setup_error = std::move(created.error());
                state.loop->exit(101);
                return;
            }
        }
        if (manager.settings().setup_assets) {
            manager.settings().setup_assets();
        }
        if (state.setup_hook) {
            if (auto done = state.setup_hook(manager); !done) {
                setup_error = std::move(done.error());
                state.loop->exit(101);
            }
        }
    });
    if (setup_error) {
        write_stderr_line("Failed to setup app: " + setup_error->debug_description());
        return 101;
    }
    return code;
}

void run_app(App app) {
    const int code = run_event_loop(app);
    // Lines about dropped requests get a moment to reach a stream that is read, and no more.
    flush_drop_lines(std::chrono::milliseconds(200));
    std::fflush(stdout);
    std::fflush(stderr);
    // The loop has let the views and the profile finish; nothing of the shell needs releasing before
    // the process ends, and the toolkit's own teardown is not worth the risk of running it.
    std::_Exit(code);
}

} // namespace tressival::shell
