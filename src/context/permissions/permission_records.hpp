#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

// The shell's built-in permission data: which permissions each command plugin defines, and which of
// them its default group names. It is built once at start and kept for the life of the process.
namespace tressival::permissions {

// An ordered map keyed by text. std::string compares through char_traits<char>, whose order is that of
// unsigned char, over the common length, and a key sorts before its own extensions: "core" before
// "core:app", "allow-emit" before "allow-emit-to", and every byte above 0x7F after every ASCII byte.
// The transparent comparator lets callers look keys up by std::string_view without a copy.
template <class T>
using TextMap = std::map<std::string, T, std::less<>>;

// A named list of permissions. Members keep the order they were given in; nothing sorts them.
struct PermissionGroup {
    std::string identifier{};
    std::string description{};
    std::vector<std::string> members{};

    bool operator==(const PermissionGroup&) const = default;
};

// One permission: it allows or denies the commands it lists.
struct CommandPermission {
    std::string identifier{};
    std::optional<std::string> description{};
    std::vector<std::string> allow_commands{};
    std::vector<std::string> deny_commands{};
    std::optional<std::vector<nlohmann::json>> allow_scopes{};
    std::optional<std::vector<nlohmann::json>> deny_scopes{};
    // Platform codes, one byte each.
    std::optional<std::vector<std::uint8_t>> platforms{};
    // Positive when present.
    std::optional<std::uint64_t> version{};

    bool operator==(const CommandPermission&) const = default;
};

using PermissionMap = TextMap<CommandPermission>;
using GroupMap = TextMap<PermissionGroup>;

// The permission data of one plugin, or of the core plugin set as a whole.
struct PermissionManifest {
    std::optional<PermissionGroup> default_group{};
    PermissionMap permissions{};
    GroupMap other_groups{};
    std::optional<nlohmann::json> global_scope_schema{};

    bool operator==(const PermissionManifest&) const = default;
};

// Manifests by key: "core", then "core:<plugin>" for each plugin.
using ManifestMap = TextMap<PermissionManifest>;

// Stores `value` under `key`. When the key was already present the stored record is replaced and the
// old one is handed back (the stored key text stays, the passed one is released); otherwise nothing is
// handed back and the map grows by one.
template <class T>
std::optional<T> insert_replacing(TextMap<T>& map, std::string key, T value) {
    const auto at = map.lower_bound(key);
    if (at != map.end() && at->first == key) {
        return std::exchange(at->second, std::move(value));
    }
    map.emplace_hint(at, std::move(key), std::move(value));
    return std::nullopt;
}

inline std::optional<CommandPermission> insert_permission(PermissionMap& permissions, std::string identifier,
                                                          CommandPermission permission) {
    return insert_replacing(permissions, std::move(identifier), std::move(permission));
}

inline std::optional<PermissionManifest> insert_manifest(ManifestMap& manifests, std::string key,
                                                         PermissionManifest manifest) {
    return insert_replacing(manifests, std::move(key), std::move(manifest));
}

// Whether a permission allows its command or denies it.
enum class Effect { allow, deny };

// The naming rule: "allow-" or "deny-", then the command name with every underscore turned into a
// hyphen ("set_app_theme" gives "allow-set-app-theme" and "deny-set-app-theme").
std::string permission_identifier(Effect effect, std::string_view command);

// The permission `effect` gives `command` by the naming rule: one command in the list of its effect,
// the other list empty, every optional field absent.
CommandPermission command_permission(Effect effect, std::string_view command);

} // namespace tressival::permissions
