#pragma once

#include "context/permissions/access_decision.hpp"
#include "context/permissions/builtin_manifest_lists.hpp"

#include <string>
#include <vector>

namespace tressival::permissions::fixtures {

// The full name a page sends for each command of the built-in plugin manifests, tray included.
inline std::vector<std::string> builtin_command_names() {
    std::vector<std::string> names;
    for (const ManifestList& list : plugin_manifest_lists()) {
        for (const std::string& command : list.commands) {
            names.push_back(full_command_name(list.key.substr(5), command));
        }
    }
    return names;
}

} // namespace tressival::permissions::fixtures
