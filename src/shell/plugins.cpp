/*
 * Defines a name-only built-in plugin, a plugin that serves queued channel data, and the store
 * that keeps plugins by name. A plugin is initialised before it enters the store, where it
 * replaces any entry of the same name. initialize_all attaches every entry again but runs setup
 * only where setup has not yet succeeded. Each store operation holds the store's mutex, and
 * dispatch keeps holding it while the plugin handles the command.
 */
#include "shell/plugins.hpp"

#include "shell/app_manager.hpp"

#include <algorithm>
#include <charconv>
#include <utility>

namespace tressival::shell {
namespace {

// Overrides only name, so it keeps the base defaults defined below: setup succeeds, attach does
// nothing and it handles no command.
class BuiltinPlugin final : public Plugin {
  public:
    explicit BuiltinPlugin(std::string name) : name_(std::move(name)) {}
    std::string_view name() const override { return name_; }

  private:
    std::string name_;
};

// ASCII-only case folding: "X-Id" matches "x-id", but bytes outside A–Z must match exactly.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}

// The first header in the map's name order whose name matches decides, even when its value is bad.
// The value must be a whole unsigned decimal that fits in 32 bits: "42" gives 42, while "", " 42",
// "-1" and "4294967296" give nothing.
std::optional<std::uint32_t> channel_id(const std::map<std::string, std::string>& headers) {
    for (const auto& [name, value] : headers) {
        if (!equal_ignoring_case(name, channel_id_header)) {
            continue;
        }
        std::uint32_t id = 0;
        const char* end = value.data() + value.size();
        auto [stop, error] = std::from_chars(value.data(), end, id);
        if (error != std::errc() || stop != end || value.empty()) {
            return std::nullopt;
        }
        return id;
    }
    return std::nullopt;
}

// Answers a page's fetch of data that a command queued for one of its channels.
class ChannelPlugin final : public Plugin {
  public:
    explicit ChannelPlugin(std::string name) : name_(std::move(name)) {}
    std::string_view name() const override { return name_; }
    void attach(AppManager& app) override { app_ = &app; }

    // Any other command returns nothing, so this plugin leaves it unanswered.
    std::optional<CommandResult> handle(const Invocation& invocation) override {
        if (invocation.command != channel_fetch_command) {
            return std::nullopt;
        }
        const auto id = channel_id(invocation.headers);
        if (!id) {
            return CommandResult(unexpected(std::string("missing channel id header")));
        }
        // Without an attached app, or without a ChannelDataQueue in its state, each fetch ends as
        // "data not found". A successful take removes the data, so a second fetch of the same
        // channel fails the same way.
        ChannelDataQueue* queue = app_ ? app_->state().get<ChannelDataQueue>() : nullptr;
        auto data = queue ? queue->take(*id) : std::nullopt;
        if (!data) {
            return CommandResult(unexpected(std::string("data not found")));
        }
        return CommandResult(std::move(*data));
    }

  private:
    std::string name_;
    AppManager* app_ = nullptr;
};

// Names the shell keeps for its own plugins; a plugin built from outside must not take one.
constexpr std::string_view reserved_plugin_names[] = {
    "core", "path", "event", "window", "webview", "app", "resources", "image", "menu", "tray",
};

} // namespace

Result<void, ShellError> Plugin::setup(AppManager&, const nlohmann::json&) {
    return {};
}
void Plugin::attach(AppManager&) {}
std::optional<CommandResult> Plugin::handle(const Invocation&) {
    return std::nullopt;
}

std::unique_ptr<Plugin> make_builtin_plugin(std::string_view name) {
    return std::make_unique<BuiltinPlugin>(std::string(name));
}

// The reserved-name check is exact: "core" and an empty name are refused, while "Core" is
// accepted.
Result<std::unique_ptr<Plugin>, ShellError> make_channel_plugin(std::string_view name) {
    if (name.empty() || std::find(std::begin(reserved_plugin_names), std::end(reserved_plugin_names), name) !=
                            std::end(reserved_plugin_names)) {
        return unexpected(ShellError{"valid plugin name required: `" + std::string(name) +
                                     "` is empty or reserved for the shell's own plugins"});
    }
    return std::unique_ptr<Plugin>(std::make_unique<ChannelPlugin>(std::string(name)));
}

Result<void, ShellError> PluginStore::initialize(Entry& entry, AppManager& app,
                                                 const SettingsLookup& settings) {
    // attach runs on every initialisation, but setup runs only until it first succeeds; a failed
    // setup leaves set_up false, so a later initialize_all tries it again.
    entry.plugin->attach(app);
    if (entry.set_up) {
        return {};
    }
    auto done = entry.plugin->setup(app, settings(entry.plugin->name()));
    if (!done) {
        return unexpected(ShellError{"failed to initialize plugin `" + std::string(entry.plugin->name()) +
                                     "`: " + done.error().message});
    }
    entry.set_up = true;
    return {};
}

Result<void, ShellError> PluginStore::register_plugin(std::unique_ptr<Plugin> plugin, AppManager& app,
                                                      const SettingsLookup& settings) {
    // Initialisation runs before the lock is taken; on failure the entry, and the plugin with it,
    // is destroyed and the store is left unchanged.
    Entry entry{std::move(plugin), false};
    if (auto done = initialize(entry, app, settings); !done) {
        return done;
    }
    std::lock_guard lock(mutex_);
    // An older plugin with the same name is removed and destroyed, and the new one goes to the
    // end.
    std::erase_if(plugins_, [&](const Entry& e) { return e.plugin->name() == entry.plugin->name(); });
    plugins_.push_back(std::move(entry));
    return {};
}

Result<void, ShellError> PluginStore::initialize_all(AppManager& app, const SettingsLookup& settings) {
    std::lock_guard lock(mutex_);
    for (Entry& entry : plugins_) {
        // Stops at the first failure and leaves later entries uninitialised; the lock is held
        // across setup, so setup must not call back into this store.
        if (auto done = initialize(entry, app, settings); !done) {
            return done;
        }
    }
    return {};
}

std::optional<CommandResult> PluginStore::dispatch(std::string_view plugin, const Invocation& invocation) {
    std::lock_guard lock(mutex_);
    for (Entry& entry : plugins_) {
        // The name must match exactly and the first matching entry answers; nothing comes back
        // both for an unknown plugin and for a plugin that claims no command.
        if (entry.plugin->name() == plugin) {
            return entry.plugin->handle(invocation);
        }
    }
    return std::nullopt;
}

std::vector<std::string> PluginStore::names() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const Entry& entry : plugins_) {
        out.emplace_back(entry.plugin->name());
    }
    return out;
}

} // namespace tressival::shell
