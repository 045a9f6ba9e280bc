#pragma once

#include "context/permissions/permission_records.hpp"

#include <string_view>

namespace tressival::permissions {

// The command that reports the window shell's version, in the application plugin.
inline constexpr std::string_view shell_version_command = "truss_version";

// The ten built-in manifests: "core", then one per core command plugin ("core:app" to "core:window").
// Every plugin permission follows the naming rule, each command has its allow and its deny permission,
// and each default group lists the allow permissions it names in an order of its own. The "core"
// manifest holds no permission; its default group names the plugins' default groups by full name.
ManifestMap build_builtin_manifests();

} // namespace tressival::permissions
