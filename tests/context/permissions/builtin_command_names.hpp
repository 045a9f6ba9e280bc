#pragma once

#include "context/permissions/access_decision.hpp"
#include "context/permissions/builtin_manifests.hpp"

#include <string>
#include <vector>

namespace tressival::permissions::fixtures {

// The full name a page sends for each command of the built-in plugin manifests, tray included.
inline std::vector<std::string> builtin_command_names() {
    std::vector<std::string> names;
    for (const auto& [key, manifest] : build_builtin_manifests()) {
        if (!key.starts_with("core:")) continue;
        for (const auto& [identifier, permission] : manifest.permissions) {
            for (const auto& command : permission.allow_commands) {
                names.push_back(full_command_name(key.substr(5), command));
            }
        }
    }
    return names;
}

} // namespace tressival::permissions::fixtures
