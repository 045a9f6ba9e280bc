#pragma once

#include "runtime/result.hpp"
#include "shell/bridge.hpp"
#include "shell/errors.hpp"
#include "shell/shell_settings.hpp"
#include "shell/window_spec.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The interface each platform backend implements: the event loop, its windows and their browser views.
namespace tressival::shell {

// What every browser view of the application shares.
struct ViewEnvironment {
    // Names the browser profile folder in the user's data folder.
    std::string profile_identifier;
    // Placed, in order, into every document of every frame before the document's own scripts.
    std::vector<std::string> start_scripts;
    // Placed into every document of every frame as well, in the script world named
    // `transport::bridge_world`, which scripts of the page cannot reach; empty for none.
    std::string bridge_script;
    // Answers one bridge request; called on the loop's thread, and must answer at once.
    std::function<BridgeAnswer(const TransportRequest&)> bridge;
    OwnOriginResolver own_origin;
    // Where the configuration ships a fixed browser runtime: its folder, relative to the program's
    // folder or absolute. Unset leaves the engine to find an installed runtime.
    std::optional<std::filesystem::path> fixed_runtime_folder = std::nullopt;
};

// Which raw device input (mouse, keyboard) reaches the loop, on platforms that register it.
enum class DeviceEvents { never = 0, while_in_foreground = 1, always = 2 };

class EventLoop {
  public:
    virtual ~EventLoop() = default;

    // Creates a native window with its browser view and navigates the view to the start address.
    virtual Result<void, ShellError> create_window(const WindowSpec& spec,
                                                   const std::optional<WindowIcon>& icon) = 0;

    // Runs on the calling thread: first `on_start`, then events until the last window is gone, a quit
    // message (SIGINT, SIGTERM) arrives or `exit` is called. Returns the exit code. Before returning,
    // the views and the profile have finished writing.
    virtual int run(std::function<void()> on_start) = 0;

    virtual void exit(int code) = 0;

    // Platforms whose toolkit delivers input itself have nothing to register.
    virtual void set_device_event_filter(DeviceEvents) {}
};

using EventLoopFactory = std::function<Result<std::unique_ptr<EventLoop>, ShellError>(ViewEnvironment)>;

namespace platform {
// The platform's event loop on the calling thread; fails where no display can be opened.
Result<std::unique_ptr<EventLoop>, ShellError> create_event_loop(ViewEnvironment environment);
} // namespace platform

} // namespace tressival::shell
