// The platform's event loop: the Win32 loop, with views from the engine found while the application
// is built.
#include "runtime/fatal_failure.hpp"
#include "shell/windows/event_loop.hpp"
#include "shell/windows/runtime_dialog.hpp"
#include "shell/windows/com.hpp"
#include "shell/windows/engine.hpp"
#include "shell/windows/win32_support.hpp"

#include <memory>
#include <string>
#include <utility>

namespace tressival::shell {
namespace {

using windows_backend::Engine;

// Points the engine's loader at the runtime shipped with the program, where the configuration has
// one: the program's folder joined with the configured path by the system's rules (an absolute path
// stands alone). Without the program's own folder nothing is set.
void provide_fixed_runtime(const std::filesystem::path& configured) {
    const auto folder = windows_backend::executable_folder();
    if (!folder) {
        return;
    }
    const std::filesystem::path runtime = *folder / configured;
    if (!SetEnvironmentVariableW(windows_backend::fixed_runtime_variable, runtime.c_str())) {
        runtime::fail("failed to set environment variable " +
                      windows_backend::narrow(windows_backend::fixed_runtime_variable) + " to " +
                      windows_backend::narrow(runtime.native()) + ": " + windows_backend::last_error_text());
    }
}

} // namespace

namespace platform {

Result<std::unique_ptr<EventLoop>, ShellError> create_event_loop(ViewEnvironment environment) {
    if (environment.fixed_runtime_folder) {
        provide_fixed_runtime(*environment.fixed_runtime_folder);
    }
    windows_backend::make_process_dpi_aware();

    // The engine is asked once; whether it is there matters when the first view is made.
    auto found = Engine::find();
    auto engine = found ? std::make_shared<Engine>(std::move(*found)) : nullptr;
    windows_backend::ViewMaker make_view = [engine](HWND window, const WindowSpec& spec,
                                                    const ViewEnvironment& shared,
                                                    std::function<void(ShellError)> failed)
        -> Result<std::unique_ptr<windows_backend::View>, ShellError> {
        if (!engine) {
            windows_backend::show_missing_runtime_dialog();
            return unexpected(ShellError{std::string(windows_backend::missing_runtime_error)});
        }
        return windows_backend::create_view(*engine, window, spec, shared, std::move(failed));
    };
    auto loop = windows_backend::Win32EventLoop::create(std::move(environment), std::move(make_view));
    if (!loop) {
        return unexpected(std::move(loop.error()));
    }
    return std::unique_ptr<EventLoop>(std::move(*loop));
}

} // namespace platform
} // namespace tressival::shell
