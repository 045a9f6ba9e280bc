#pragma once

#include "runtime/result.hpp"
#include "shell/errors.hpp"

#include <memory>
#include <string>
#include <string_view>

namespace tressival {
struct ApplicationContext;
}

// The window shell "truss": what the program's entry uses to build and run it.
namespace tressival::shell {

// The fixed message of a failed build step; the report adds ": " and the error's description.
inline constexpr std::string_view build_failure_message = "error while running truss application";

struct AppParts;

// The application builder. The program adds nothing to it: it keeps the shell's defaults (a fresh
// per-start bridge key and the page script rendered with it, the default command handler and set-up
// hook, no extra plugins, state, menu or listeners, the event loop on the main thread only).
class AppBuilder {
  public:
    AppBuilder(AppBuilder&&) noexcept;
    AppBuilder& operator=(AppBuilder&&) noexcept;
    ~AppBuilder();

  private:
    friend AppBuilder new_app_builder();
    friend struct AppBuilderAccess;
    explicit AppBuilder(std::unique_ptr<AppParts> parts);
    std::unique_ptr<AppParts> parts_;
};

// The built application, ready to run on the main thread.
class App {
  public:
    App(App&&) noexcept;
    App& operator=(App&&) noexcept;
    ~App();

    struct State;
    explicit App(std::unique_ptr<State> state);
    State& state() { return *state_; }

  private:
    std::unique_ptr<State> state_;
};

// A builder with the shell's defaults; draws the per-start key from the system's random source.
AppBuilder new_app_builder();

// Builds the application from the builder and the context (both moved in). Must run on the main
// thread. Fails when the event loop cannot be created (for example without a display).
Result<App, ShellError> build_app(AppBuilder builder, ApplicationContext context);

// Runs the event loop on the calling thread until the last window closes or a quit message arrives
// (exit code 0), then ends the process. A window or view that cannot be created ends the process with
// "Failed to setup app: " and the error, code 101.
[[noreturn]] void run_app(App app);

} // namespace tressival::shell
