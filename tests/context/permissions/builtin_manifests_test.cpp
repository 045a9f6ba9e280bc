#include "context/permissions/builtin_manifests.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace tressival::permissions {
namespace {

using Texts = std::vector<std::string>;

const ManifestMap& manifests() {
    static const ManifestMap built = build_builtin_manifests();
    return built;
}

Texts keys_of(const auto& map) {
    Texts keys;
    for (const auto& entry : map) keys.push_back(entry.first);
    return keys;
}

TEST(BuiltinManifests, HoldsTheTenManifestsInKeyOrder) {
    EXPECT_EQ(keys_of(manifests()), (Texts{"core", "core:app", "core:event", "core:image", "core:menu", "core:path",
                                           "core:resources", "core:tray", "core:webview", "core:window"}));
}

TEST(BuiltinManifests, CoreNamesTheDefaultGroupOfEveryPluginInItsOwnOrder) {
    const auto& core = manifests().at("core");
    EXPECT_TRUE(core.permissions.empty());
    EXPECT_TRUE(core.other_groups.empty());
    EXPECT_FALSE(core.global_scope_schema.has_value());
    ASSERT_TRUE(core.default_group.has_value());
    EXPECT_EQ(core.default_group->identifier, "default");
    EXPECT_EQ(core.default_group->description, "");
    EXPECT_EQ(core.default_group->members,
              (Texts{"core:path:default", "core:event:default", "core:window:default", "core:webview:default",
                     "core:app:default", "core:image:default", "core:resources:default", "core:menu:default",
                     "core:tray:default"}));
}

struct PluginCase {
    std::string key;
    std::size_t permissions;
    std::string first;
    std::string last;
    Texts default_members;
};

const std::vector<PluginCase> plugin_cases = {
    {"core:app", 30, "allow-app-hide", "deny-version",
     {"allow-version", "allow-name", "allow-truss-version", "allow-identifier", "allow-bundle-type",
      "allow-register-listener", "allow-remove-listener", "allow-supports-multiple-windows"}},
    {"core:event", 8, "allow-emit", "deny-unlisten", {"allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to"}},
    {"core:image", 10, "allow-from-bytes", "deny-size",
     {"allow-new", "allow-from-bytes", "allow-from-path", "allow-rgba", "allow-size"}},
    {"core:menu", 44, "allow-append", "deny-text",
     {"allow-new", "allow-append", "allow-prepend", "allow-insert", "allow-remove", "allow-remove-at", "allow-items",
      "allow-get", "allow-popup", "allow-create-default", "allow-set-as-app-menu", "allow-set-as-window-menu",
      "allow-text", "allow-set-text", "allow-is-enabled", "allow-set-enabled", "allow-set-accelerator",
      "allow-set-as-windows-menu-for-nsapp", "allow-set-as-help-menu-for-nsapp", "allow-is-checked",
      "allow-set-checked", "allow-set-icon"}},
    {"core:path", 16, "allow-basename", "deny-resolve-directory",
     {"allow-resolve-directory", "allow-resolve", "allow-normalize", "allow-join", "allow-dirname", "allow-extname",
      "allow-basename", "allow-is-absolute"}},
    {"core:resources", 2, "allow-close", "deny-close", {"allow-close"}},
    {"core:tray", 24, "allow-get-by-id", "deny-set-visible",
     {"allow-new", "allow-get-by-id", "allow-remove-by-id", "allow-set-icon", "allow-set-menu", "allow-set-tooltip",
      "allow-set-title", "allow-set-visible", "allow-set-temp-dir-path", "allow-set-icon-as-template",
      "allow-set-icon-with-as-template", "allow-set-show-menu-on-left-click"}},
    {"core:webview", 36, "allow-clear-all-browsing-data", "deny-webview-size",
     {"allow-get-all-webviews", "allow-webview-position", "allow-webview-size", "allow-internal-toggle-devtools"}},
    {"core:window", 156, "allow-activity-name", "deny-unminimize",
     {"allow-get-all-windows", "allow-scale-factor", "allow-inner-position", "allow-outer-position",
      "allow-inner-size", "allow-outer-size", "allow-is-fullscreen", "allow-is-minimized", "allow-is-maximized",
      "allow-is-focused", "allow-is-decorated", "allow-is-resizable", "allow-is-maximizable",
      "allow-is-minimizable", "allow-is-closable", "allow-is-visible", "allow-is-enabled", "allow-title",
      "allow-current-monitor", "allow-primary-monitor", "allow-monitor-from-point", "allow-available-monitors",
      "allow-cursor-position", "allow-theme", "allow-is-always-on-top", "allow-activity-name",
      "allow-scene-identifier", "allow-internal-toggle-maximize"}},
};

TEST(BuiltinManifests, EachPluginHasItsPermissionsAndDefaultGroup) {
    for (const auto& expected : plugin_cases) {
        SCOPED_TRACE(expected.key);
        const auto found = manifests().find(expected.key);
        ASSERT_NE(found, manifests().end());
        const auto& manifest = found->second;
        ASSERT_EQ(manifest.permissions.size(), expected.permissions);
        EXPECT_EQ(manifest.permissions.begin()->first, expected.first);
        EXPECT_EQ(std::prev(manifest.permissions.end())->first, expected.last);
        ASSERT_TRUE(manifest.default_group.has_value());
        EXPECT_EQ(manifest.default_group->identifier, "default");
        EXPECT_EQ(manifest.default_group->description, "");
        EXPECT_EQ(manifest.default_group->members, expected.default_members);
        for (const auto& member : expected.default_members) {
            EXPECT_TRUE(manifest.permissions.contains(member)) << member;
        }
        EXPECT_TRUE(manifest.other_groups.empty());
        EXPECT_FALSE(manifest.global_scope_schema.has_value());
    }
}

// The command a permission of a given effect names, by the naming rule read backwards.
std::string command_of(const std::string& identifier, const std::string& prefix) {
    std::string command = identifier.substr(prefix.size());
    std::replace(command.begin(), command.end(), '-', '_');
    return command;
}

TEST(BuiltinManifests, EveryCommandHasAnAllowAndADenyPermissionInTheSameOrder) {
    for (const auto& expected : plugin_cases) {
        SCOPED_TRACE(expected.key);
        const auto& permissions = manifests().at(expected.key).permissions;
        const std::vector<std::pair<std::string, CommandPermission>> stored(permissions.begin(), permissions.end());
        const std::size_t half = stored.size() / 2;
        for (std::size_t i = 0; i < half; ++i) {
            const auto& [allow_key, allow] = stored[i];
            const auto& [deny_key, deny] = stored[half + i];
            SCOPED_TRACE(allow_key);
            ASSERT_TRUE(allow_key.starts_with("allow-"));
            ASSERT_TRUE(deny_key.starts_with("deny-"));
            const auto command = command_of(allow_key, "allow-");
            EXPECT_EQ(command_of(deny_key, "deny-"), command);
            EXPECT_EQ(allow, (CommandPermission{.identifier = allow_key, .allow_commands = {command}}));
            EXPECT_EQ(deny, (CommandPermission{.identifier = deny_key, .deny_commands = {command}}));
        }
    }
}

// Commands that several plugins share are separate commands: each manifest holds its own pair.
TEST(BuiltinManifests, SharedCommandNamesKeepTheirPermissionsPerManifest) {
    const std::vector<std::pair<std::string, Texts>> shared = {
        {"allow-new", {"core:image", "core:menu", "core:tray"}},
        {"deny-set-icon", {"core:menu", "core:tray", "core:window"}},
        {"allow-is-enabled", {"core:menu", "core:window"}},
        {"deny-set-enabled", {"core:menu", "core:window"}},
        {"allow-close", {"core:resources", "core:window"}},
        {"deny-set-title", {"core:tray", "core:window"}},
    };
    for (const auto& [identifier, keys] : shared) {
        for (const auto& key : keys) {
            EXPECT_TRUE(manifests().at(key).permissions.contains(identifier)) << key << " " << identifier;
        }
    }
}

TEST(TextMap, OrdersByUnsignedBytesWithAKeyBeforeItsExtensions) {
    TextMap<int> map;
    for (const char* key : {"\xC3\xA9t\xC3\xA9", "allow-set-as-windows-menu", "z", "allow-set-as-window-menu",
                            "allow-emit-to", "allow-emit", "core:app", "core"}) {
        map.emplace(key, 0);
    }
    EXPECT_EQ(keys_of(map), (Texts{"allow-emit", "allow-emit-to", "allow-set-as-window-menu",
                                   "allow-set-as-windows-menu", "core", "core:app", "z", "\xC3\xA9t\xC3\xA9"}));
}

TEST(InsertPermission, ARepeatedIdentifierReplacesTheRecordAndHandsTheOldOneBack) {
    PermissionMap permissions;
    EXPECT_FALSE(insert_permission(permissions, "allow-emit", command_permission(Effect::allow, "emit")));
    EXPECT_FALSE(insert_permission(permissions, "allow-emit-to", command_permission(Effect::allow, "emit_to")));

    auto replacement = command_permission(Effect::allow, "emit");
    replacement.description = "replaced";
    const auto old = insert_permission(permissions, "allow-emit", replacement);

    ASSERT_TRUE(old.has_value());
    EXPECT_EQ(*old, command_permission(Effect::allow, "emit"));
    EXPECT_EQ(permissions.size(), 2u);
    EXPECT_EQ(permissions.at("allow-emit"), replacement);
}

TEST(InsertManifest, ARepeatedKeyReplacesTheManifestAndHandsTheOldOneBack) {
    ManifestMap map = build_builtin_manifests();
    const auto window = map.at("core:window");

    const auto old = insert_manifest(map, "core:window", PermissionManifest{});

    ASSERT_TRUE(old.has_value());
    EXPECT_EQ(*old, window);
    EXPECT_EQ(map.size(), 10u);
    EXPECT_EQ(map.at("core:window"), PermissionManifest{});
    EXPECT_FALSE(insert_manifest(map, "core:window2", PermissionManifest{}));
    EXPECT_EQ(map.size(), 11u);
}

} // namespace
} // namespace tressival::permissions
