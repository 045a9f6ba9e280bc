#pragma once

#include "runtime/result.hpp"
#include "shell/command.hpp"
#include "shell/errors.hpp"

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tressival::shell {

class AppManager;

inline constexpr std::string_view channel_plugin_name = permissions::channel_plugin_name;
inline constexpr std::string_view channel_fetch_command = permissions::channel_fetch_command_name;
// The request header that names the channel a fetch reads.
inline constexpr std::string_view channel_id_header = "Truss-Channel-Id";

// The built-in command plugins, in the order the build step registers them.
inline constexpr std::string_view builtin_plugin_names[] = {
    "path", "event", "window", "webview", "app", "resources", "image", "menu",
};

// A command plugin. Plugins are initialised each time the application is (re)initialised; their
// one-time set-up runs only at the first initialisation.
class Plugin {
  public:
    virtual ~Plugin() = default;
    virtual std::string_view name() const = 0;
    // One-time set-up with the plugin's settings (null when the configuration has none).
    virtual Result<void, ShellError> setup(AppManager& app, const nlohmann::json& settings);
    // Every initialisation hands the plugin the application again.
    virtual void attach(AppManager& app);
    // Nothing for a command the plugin does not handle.
    virtual std::optional<CommandResult> handle(const Invocation& invocation);
};

// A built-in plugin of the shell. Its commands are reachable only through grants, and the program
// grants none, so it handles nothing.
std::unique_ptr<Plugin> make_builtin_plugin(std::string_view name);

// The bridge's channel-data plugin with its fetch command. Fails when the name is one the shell
// reserves for its own plugins.
Result<std::unique_ptr<Plugin>, ShellError> make_channel_plugin(std::string_view name = channel_plugin_name);

// The application's plugins in registration order, behind their own lock.
class PluginStore {
  public:
    using SettingsLookup = std::function<nlohmann::json(std::string_view plugin_name)>;

    // Initialises the plugin and adds it, replacing any plugin of the same name.
    Result<void, ShellError> register_plugin(std::unique_ptr<Plugin> plugin, AppManager& app,
                                             const SettingsLookup& settings);
    // Initialises every plugin once more, in registration order, holding the lock throughout; the
    // first error stops the pass.
    Result<void, ShellError> initialize_all(AppManager& app, const SettingsLookup& settings);

    std::optional<CommandResult> dispatch(std::string_view plugin, const Invocation& invocation);

    std::vector<std::string> names() const;

  private:
    struct Entry {
        std::unique_ptr<Plugin> plugin;
        bool set_up = false;
    };
    static Result<void, ShellError> initialize(Entry& entry, AppManager& app, const SettingsLookup& settings);

    mutable std::mutex mutex_;
    std::vector<Entry> plugins_;
};

} // namespace tressival::shell
