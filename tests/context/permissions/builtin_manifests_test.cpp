/*
 * Checks the result of build_builtin_manifests against the written-out lists: the ten map keys,
 * the core manifest's default group, each plugin's paired allow and deny permissions and default
 * members, and permission names that several plugins share. It also pins TextMap's key order by
 * unsigned bytes and the replace-and-return behaviour of insert_permission and insert_manifest.
 * The read-only tests share one built map, while the insert_manifest test builds its own copy
 * because it changes it.
 */
#include "context/permissions/builtin_manifest_lists.hpp"
#include "context/permissions/builtin_manifests.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace tressival::permissions {
namespace {

using Texts = std::vector<std::string>;

// Built on first use and kept for the whole run; the const reference stops a test from changing
// what later tests read.
const ManifestMap& manifests() {
    static const ManifestMap built = build_builtin_manifests();
    return built;
}

// Collects keys in the map's iteration order, so a comparison against the result checks order as
// well as content.
Texts keys_of(const auto& map) {
    Texts keys;
    for (const auto& entry : map) keys.push_back(entry.first);
    return keys;
}

// core sorts before core:app because a key comes before its extensions, and the nine plugin keys
// follow in byte order.
TEST(BuiltinManifests, HoldsTheTenManifestsInKeyOrder) {
    EXPECT_EQ(keys_of(manifests()), (Texts{"core", "core:app", "core:event", "core:image", "core:menu", "core:path",
                                           "core:resources", "core:tray", "core:webview", "core:window"}));
}

// The core manifest has no permissions of its own, only a default group naming the nine plugin
// default groups by full name, in an order that differs from the key order.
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

// Each plugin manifest against its lists: every permission in stored order, each naming its one
// command, and the default group's members in the group's own order.
TEST(BuiltinManifests, EachPluginHoldsItsCommandsPermissionsAndDefaultGroup) {
    for (const fixtures::ManifestList& expected : fixtures::plugin_manifest_lists()) {
        SCOPED_TRACE(expected.key);
        const auto found = manifests().find(expected.key);
        ASSERT_NE(found, manifests().end());
        const PermissionManifest& manifest = found->second;

        // Every allow- identifier sorts before every deny- one, so the map's key order is the
        // allow half followed by the deny half.
        Texts identifiers = expected.allow_permissions;
        identifiers.insert(identifiers.end(), expected.deny_permissions.begin(),
                           expected.deny_permissions.end());
        EXPECT_EQ(keys_of(manifest.permissions), identifiers);
        ASSERT_EQ(expected.allow_permissions.size(), expected.commands.size());
        ASSERT_EQ(expected.deny_permissions.size(), expected.commands.size());
        // Pairs index i across the three lists, which the size asserts above keep in range.
        for (std::size_t i = 0; i < expected.commands.size(); ++i) {
            const std::string& command = expected.commands[i];
            SCOPED_TRACE(command);
            const auto allow = manifest.permissions.find(expected.allow_permissions[i]);
            const auto deny = manifest.permissions.find(expected.deny_permissions[i]);
            ASSERT_NE(allow, manifest.permissions.end());
            ASSERT_NE(deny, manifest.permissions.end());
            // Each expected record sets only the identifier and one command list, in
            // allow_commands for the allow- entry and in deny_commands for the deny- entry.
            EXPECT_EQ(allow->second, (CommandPermission{.identifier = expected.allow_permissions[i],
                                                        .allow_commands = {command}}));
            EXPECT_EQ(deny->second, (CommandPermission{.identifier = expected.deny_permissions[i],
                                                       .deny_commands = {command}}));
        }

        ASSERT_TRUE(manifest.default_group.has_value());
        EXPECT_EQ(manifest.default_group->identifier, "default");
        EXPECT_EQ(manifest.default_group->description, "");
        EXPECT_EQ(manifest.default_group->members, expected.default_members);
        EXPECT_TRUE(manifest.other_groups.empty());
        EXPECT_FALSE(manifest.global_scope_schema.has_value());
    }
}

// Commands that several plugins share are separate commands: each manifest holds its own pair.
TEST(BuiltinManifests, SharedCommandNamesKeepTheirPermissionsPerManifest) {
    // Each identifier must be present in every manifest listed with it; for example, allow-new is
    // present in image, menu and tray.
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
    // The order of allow-set-as-window-menu before allow-set-as-windows-menu follows from '-'
    // (0x2D) being below 's' (0x73). z comes before the key whose first byte is 0xC3 because bytes
    // compare as unsigned, so 0xC3 is above 0x7A.
    EXPECT_EQ(keys_of(map), (Texts{"allow-emit", "allow-emit-to", "allow-set-as-window-menu",
                                   "allow-set-as-windows-menu", "core", "core:app", "z", "\xC3\xA9t\xC3\xA9"}));
}

TEST(InsertPermission, ARepeatedIdentifierReplacesTheRecordAndHandsTheOldOneBack) {
    PermissionMap permissions;
    // An empty result means the identifier was new.
    EXPECT_FALSE(insert_permission(permissions, "allow-emit", command_permission(Effect::allow, "emit")));
    EXPECT_FALSE(insert_permission(permissions, "allow-emit-to", command_permission(Effect::allow, "emit_to")));

    auto replacement = command_permission(Effect::allow, "emit");
    replacement.description = "replaced";
    // Inserting an identifier that already exists displaces the record stored under it, which is
    // returned.
    const auto old = insert_permission(permissions, "allow-emit", replacement);

    ASSERT_TRUE(old.has_value());
    EXPECT_EQ(*old, command_permission(Effect::allow, "emit"));
    // One entry per identifier remains, so the size stays 2.
    EXPECT_EQ(permissions.size(), 2u);
    EXPECT_EQ(permissions.at("allow-emit"), replacement);
}

TEST(InsertManifest, ARepeatedKeyReplacesTheManifestAndHandsTheOldOneBack) {
    ManifestMap map = build_builtin_manifests();
    // The copy is taken before the replacement so the displaced manifest can be compared with it.
    const auto window = map.at("core:window");

    const auto old = insert_manifest(map, "core:window", PermissionManifest{});

    ASSERT_TRUE(old.has_value());
    EXPECT_EQ(*old, window);
    EXPECT_EQ(map.size(), 10u);
    EXPECT_EQ(map.at("core:window"), PermissionManifest{});
    // A new key returns no old manifest and grows the map from 10 to 11.
    EXPECT_FALSE(insert_manifest(map, "core:window2", PermissionManifest{}));
    EXPECT_EQ(map.size(), 11u);
}

} // namespace
} // namespace tressival::permissions
