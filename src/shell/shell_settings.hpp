#pragma once

#include "runtime/result.hpp"
#include "shell/command.hpp"
#include "shell/window_spec.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tressival::shell {

// The answer of the application's own origin for one request path.
struct OwnOriginAnswer {
    std::string content_type;
    std::string body;
};
using OwnOriginResolver = std::function<Result<OwnOriginAnswer, std::string>(std::string_view path)>;

// What the shell needs of the application context, in its own terms. The functions refer into the
// context, which `owner` keeps alive for as long as the settings live.
struct ShellSettings {
    std::string application_identifier;
    std::vector<WindowSpec> windows;
    std::optional<WindowIcon> window_icon;
    // A plugin's settings by its name; JSON null for a plugin that has none.
    std::function<nlohmann::json(std::string_view plugin_name)> plugin_settings;
    AccessDecider decide;
    OwnOriginResolver own_origin;
    std::function<void()> setup_assets;
    std::vector<std::string> view_start_scripts;
    // The folder of a browser runtime shipped with the program, where the configuration selects one.
    std::optional<std::filesystem::path> fixed_runtime_folder;
    std::shared_ptr<void> owner;
};

} // namespace tressival::shell
