#pragma once

#include "runtime/result.hpp"
#include "shell/errors.hpp"
#include "shell/event_loop.hpp"
#include "shell/window_spec.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <windows.h>

// Browser views in native windows, on the engine's loader found at run time.
namespace tressival::shell::windows_backend {

class EngineLoader; // the loaded library and its entry points (engine.hpp)

// The engine's loader and the runtime it found: asked once while the application is built.
class Engine {
  public:
    // Loads WebView2Loader.dll from the executable's folder and asks it for the installed runtime.
    // Fails (with a description for the log) where there is no loader or no runtime.
    static Result<Engine, std::string> find();
    // The same with the loader taken from `folder`.
    static Result<Engine, std::string> find_in(const std::filesystem::path& folder);

    Engine(Engine&&) noexcept;
    Engine& operator=(Engine&&) noexcept;
    ~Engine();

    // The installed runtime's version, as the loader reported it.
    const std::string& version() const;

    EngineLoader& loader() const { return *loader_; }

  private:
    explicit Engine(std::unique_ptr<EngineLoader> loader);

    std::unique_ptr<EngineLoader> loader_;
};

// A browser view in a native window. Creation goes on asynchronously on the loop's thread (the
// engine calls back through the window messages); `failed` is called there if the engine refuses.
class View {
  public:
    virtual ~View() = default;
    virtual void fit(RECT client_area) = 0; // the window's client area changed
    virtual void close() = 0;                // before the window goes
};

// Starts a view in `window` that loads the spec's start location with the environment's scripts,
// profile, own origin and bridge. `environment` must outlive the view. Fails at once where the
// profile folder cannot be found or made, or the engine refuses to start.
Result<std::unique_ptr<View>, ShellError> create_view(Engine& engine, HWND window, const WindowSpec& spec,
                                                      const ViewEnvironment& environment,
                                                      std::function<void(ShellError)> failed);

} // namespace tressival::shell::windows_backend
