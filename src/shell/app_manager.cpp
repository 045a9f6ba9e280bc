/*
 * Builds the application manager from its parts and answers two questions from its settings: a
 * plugin's settings entry, and the list of scripts each view runs at start.
 */
#include "shell/app_manager.hpp"

#include <utility>

namespace tressival::shell {

// key_ copies the key before the bridge takes it by move; settings_ is declared before bridge_, so
// settings_.decide is already set when the bridge copies it.
AppManager::AppManager(ShellSettings settings, InvokeKey key, std::string page_script, std::string bridge_script,
                       CommandHandler command_handler, CommandBridge::LineWriter stderr_line)
    : settings_(std::move(settings)), key_(key), page_script_(std::move(page_script)),
      bridge_script_(std::move(bridge_script)),
      bridge_(
          std::move(key), settings_.decide,
          [this](std::string_view plugin, const Invocation& invocation) {
              // Captures this, so the bridge's plugin calls always reach this manager's own plugin
              // store; the manager cannot be copied.
              return plugins_.dispatch(plugin, invocation);
          },
          std::move(command_handler), std::move(stderr_line)) {}

nlohmann::json AppManager::plugin_settings(std::string_view plugin_name) const {
    return settings_.plugin_settings ? settings_.plugin_settings(plugin_name) : nlohmann::json();
}

std::vector<std::string> AppManager::view_start_scripts() const {
    std::vector<std::string> scripts;
    scripts.reserve(1 + settings_.view_start_scripts.size());
    // The page script is always first in the list, ahead of the context's scripts.
    scripts.push_back(page_script_);
    scripts.insert(scripts.end(), settings_.view_start_scripts.begin(), settings_.view_start_scripts.end());
    return scripts;
}

} // namespace tressival::shell
