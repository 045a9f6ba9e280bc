#pragma once

#include "shell/bridge.hpp"
#include "shell/invoke_key.hpp"
#include "shell/managed_state.hpp"
#include "shell/plugins.hpp"
#include "shell/shell_settings.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace tressival::shell {

// The application manager: shared by every part of the shell for the life of the process. It owns
// the context (through the settings), the bridge key and page script, the command handler, the
// managed state and the plugin store.
class AppManager {
  public:
    AppManager(ShellSettings settings, InvokeKey key, std::string page_script, std::string bridge_script,
               CommandHandler command_handler, CommandBridge::LineWriter stderr_line);
    AppManager(const AppManager&) = delete;
    AppManager& operator=(const AppManager&) = delete;

    const ShellSettings& settings() const { return settings_; }
    const InvokeKey& key() const { return key_; }
    ManagedState& state() { return state_; }
    PluginStore& plugins() { return plugins_; }

    // The plugin's entry of the plugin settings; null when the configuration has none.
    nlohmann::json plugin_settings(std::string_view plugin_name) const;

    // The page script, then the context's own start-up scripts.
    std::vector<std::string> view_start_scripts() const;
    // The page script's half with the key, for the bridge's own script world.
    const std::string& bridge_script() const { return bridge_script_; }

    BridgeAnswer handle_request(const TransportRequest& request) const { return bridge_.handle(request); }

  private:
    ShellSettings settings_;
    InvokeKey key_;
    std::string page_script_;
    std::string bridge_script_;
    ManagedState state_;
    PluginStore plugins_;
    CommandBridge bridge_;
};

} // namespace tressival::shell
