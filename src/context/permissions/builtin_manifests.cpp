/*
 * Builds the built-in permission manifests from compact tables that are checked at compile time.
 * Each PluginTable pairs a manifest key with its sorted command names and the commands its default
 * group allows. static_asserts run well_formed and ordering checks over the tables, so a bad table
 * stops the build. At run time build_builtin_manifests inserts the "core" manifest, whose default
 * group names each plugin's default group, then one manifest per table, each with an allow and a
 * deny permission per command named by permission_identifier.
 */
#include "context/permissions/builtin_manifests.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string>

namespace tressival::permissions {
namespace {

// One plugin's permission data in compact form. Both lists hold command names; the permissions and the
// default group's members are made from them by the naming rule.
struct PluginTable {
    // The manifest's key, which the "core" default group also joins with ":default".
    std::string_view key;
    // Every command of the plugin, in the ascending order of its permission identifiers.
    std::span<const std::string_view> commands;
    // The commands whose allow permissions the default group names, in the group's order.
    std::span<const std::string_view> default_members;
};

// Sorted as their permission identifiers would be, so "truss_version" from shell_version_command
// sits between "supports_multiple_windows" and "version".
constexpr std::string_view app_commands[] = {
    "app_hide",          "app_show",          "bundle_type",         "default_window_icon",
    "fetch_data_store_identifiers",           "identifier",          "name",
    "register_listener", "remove_data_store", "remove_listener",     "set_app_theme",
    "set_dock_visibility",                    "supports_multiple_windows",
    shell_version_command,                    "version",
};
// "truss_version" is spelled out here but must still match the command table, and well_formed
// checks that it does.
constexpr std::string_view app_members[] = {
    "version",     "name",          "truss_version", "identifier", "bundle_type", "register_listener",
    "remove_listener", "supports_multiple_windows",
};

constexpr std::string_view event_commands[] = {"emit", "emit_to", "listen", "unlisten"};
constexpr std::string_view event_members[] = {"listen", "unlisten", "emit", "emit_to"};

constexpr std::string_view image_commands[] = {"from_bytes", "from_path", "new", "rgba", "size"};
constexpr std::string_view image_members[] = {"new", "from_bytes", "from_path", "rgba", "size"};

constexpr std::string_view menu_commands[] = {
    "append",          "create_default",  "get",
    "insert",          "is_checked",      "is_enabled",
    "items",           "new",             "popup",
    "prepend",         "remove",          "remove_at",
    "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp",
    "set_as_window_menu",                 "set_as_windows_menu_for_nsapp",
    "set_checked",     "set_enabled",     "set_icon",
    "set_text",        "text",
};
constexpr std::string_view menu_members[] = {
    "new",         "append",          "prepend",         "insert",
    "remove",      "remove_at",       "items",           "get",
    "popup",       "create_default",  "set_as_app_menu", "set_as_window_menu",
    "text",        "set_text",        "is_enabled",      "set_enabled",
    "set_accelerator",                "set_as_windows_menu_for_nsapp",
    "set_as_help_menu_for_nsapp",     "is_checked",      "set_checked",
    "set_icon",
};

constexpr std::string_view path_commands[] = {
    "basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory",
};
constexpr std::string_view path_members[] = {
    "resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename", "is_absolute",
};

constexpr std::string_view resources_commands[] = {"close"};
constexpr std::string_view resources_members[] = {"close"};

constexpr std::string_view tray_commands[] = {
    "get_by_id", "new",       "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template",
    "set_menu",  "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible",
};
constexpr std::string_view tray_members[] = {
    "new",         "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title",
    "set_visible", "set_temp_dir_path", "set_icon_as_template", "set_icon_with_as_template",
    "set_show_menu_on_left_click",
};

constexpr std::string_view webview_commands[] = {
    "clear_all_browsing_data", "create_webview",
    "create_webview_window",   "get_all_webviews",
    "internal_toggle_devtools", "print",
    "reparent",                "set_webview_auto_resize",
    "set_webview_background_color", "set_webview_focus",
    "set_webview_position",    "set_webview_size",
    "set_webview_zoom",        "webview_close",
    "webview_hide",            "webview_position",
    "webview_show",            "webview_size",
};
// Only four of the eighteen webview commands are in the default group; the rest have permissions
// but are not allowed by default.
constexpr std::string_view webview_members[] = {
    "get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools",
};

constexpr std::string_view window_commands[] = {
    "activity_name",        "available_monitors",    "center",
    "close",                "create",                "current_monitor",
    "cursor_position",      "destroy",               "get_all_windows",
    "hide",                 "inner_position",        "inner_size",
    "internal_toggle_maximize", "is_always_on_top",  "is_closable",
    "is_decorated",         "is_enabled",            "is_focused",
    "is_fullscreen",        "is_maximizable",        "is_maximized",
    "is_minimizable",       "is_minimized",          "is_resizable",
    "is_visible",           "maximize",              "minimize",
    "monitor_from_point",   "outer_position",        "outer_size",
    "primary_monitor",      "request_user_attention", "scale_factor",
    "scene_identifier",     "set_always_on_bottom",  "set_always_on_top",
    "set_background_color", "set_badge_count",       "set_badge_label",
    "set_closable",         "set_content_protected", "set_cursor_grab",
    "set_cursor_icon",      "set_cursor_position",   "set_cursor_visible",
    "set_decorations",      "set_effects",           "set_enabled",
    "set_focus",            "set_focusable",         "set_fullscreen",
    "set_icon",             "set_ignore_cursor_events", "set_max_size",
    "set_maximizable",      "set_min_size",          "set_minimizable",
    "set_overlay_icon",     "set_position",          "set_progress_bar",
    "set_resizable",        "set_shadow",            "set_simple_fullscreen",
    "set_size",             "set_size_constraints",  "set_skip_taskbar",
    "set_theme",            "set_title",             "set_title_bar_style",
    "set_visible_on_all_workspaces",                 "show",
    "start_dragging",       "start_resize_dragging", "theme",
    "title",                "toggle_maximize",       "unmaximize",
    "unminimize",
};
constexpr std::string_view window_members[] = {
    "get_all_windows", "scale_factor",     "inner_position",     "outer_position",     "inner_size",
    "outer_size",      "is_fullscreen",    "is_minimized",       "is_maximized",       "is_focused",
    "is_decorated",    "is_resizable",     "is_maximizable",     "is_minimizable",     "is_closable",
    "is_visible",      "is_enabled",       "title",              "current_monitor",    "primary_monitor",
    "monitor_from_point", "available_monitors", "cursor_position", "theme",            "is_always_on_top",
    "activity_name",   "scene_identifier", "internal_toggle_maximize",
};

// In key order, which is also the order of insertion.
constexpr std::array<PluginTable, 9> plugin_tables{{
    {"core:app", app_commands, app_members},
    {"core:event", event_commands, event_members},
    {"core:image", image_commands, image_members},
    {"core:menu", menu_commands, menu_members},
    {"core:path", path_commands, path_members},
    {"core:resources", resources_commands, resources_members},
    {"core:tray", tray_commands, tray_members},
    {"core:webview", webview_commands, webview_members},
    {"core:window", window_commands, window_members},
}};

// The plugins whose default groups the "core" default group names, in its own order.
constexpr std::string_view core_member_plugins[] = {
    "core:path", "core:event", "core:window", "core:webview", "core:app",
    "core:image", "core:resources", "core:menu", "core:tray",
};

// Byte order of the permission identifiers the naming rule makes from two command names.
constexpr bool identifier_before(std::string_view a, std::string_view b) {
    // Underscores compare as hyphens, as they appear in the identifiers, and bytes compare
    // unsigned. A name that is a prefix of another comes first, as "set_icon" does before
    // "set_icon_as_template".
    const auto hyphenated = [](char c) { return static_cast<unsigned char>(c == '_' ? '-' : c); };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char x, char y) { return hyphenated(x) < hyphenated(y); });
}

// The name must be non-empty and hold only lower-case letters and underscores, so each identifier
// made from it holds only letters and hyphens after its prefix.
constexpr bool is_command_name(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; });
}

// Used only by the compile-time checks.
constexpr bool contains(std::span<const std::string_view> names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A mistake in the tables is caught when the program is compiled, not when a page is refused.
constexpr bool well_formed(const PluginTable& table) {
    for (std::size_t i = 0; i < table.commands.size(); ++i) {
        if (!is_command_name(table.commands[i])) return false;
        // Neighbours must be strictly ascending, so a repeated command fails as well as one out of
        // order.
        if (i > 0 && !identifier_before(table.commands[i - 1], table.commands[i])) return false;
    }
    for (std::size_t i = 0; i < table.default_members.size(); ++i) {
        if (!contains(table.commands, table.default_members[i])) return false;
        // Each member must be a command of the plugin and must not appear earlier in the group;
        // first(i) is the members before it.
        if (contains(table.default_members.first(i), table.default_members[i])) return false;
    }
    return true;
}

static_assert(std::all_of(plugin_tables.begin(), plugin_tables.end(), well_formed));
// The tables' keys ascend in plain byte order.
static_assert(std::is_sorted(plugin_tables.begin(), plugin_tables.end(),
                             [](const PluginTable& a, const PluginTable& b) { return a.key < b.key; }));
// Every table's plugin is named by the "core" default group.
static_assert(std::all_of(plugin_tables.begin(), plugin_tables.end(),
                          [](const PluginTable& t) { return contains(core_member_plugins, t.key); }));
// Since "allow-" sorts before "deny-", inserting all allow permissions and then all deny ones,
// each in table order, inserts each manifest's permissions in ascending identifier order.
static_assert(identifier_before("allow-zz", "deny-aa"), "every allow permission precedes every deny one");

// Makes one owned string per view through transform, keeping their order; the result is sized once
// up front.
std::vector<std::string> owned(std::span<const std::string_view> texts, auto&& transform) {
    std::vector<std::string> result;
    result.reserve(texts.size());
    for (const auto text : texts) result.push_back(transform(text));
    return result;
}

PermissionGroup default_group(std::vector<std::string> members) {
    return PermissionGroup{"default", "", std::move(members)};
}

// The manifest holds no permissions; its group lists "core:path:default", "core:event:default" and
// so on, in core_member_plugins' order.
PermissionManifest core_manifest() {
    PermissionManifest manifest;
    manifest.default_group = default_group(
        owned(core_member_plugins, [](std::string_view key) { return std::string(key) + ":default"; }));
    return manifest;
}

// For core:event the group is allow-listen, allow-unlisten, allow-emit, allow-emit-to, and the
// eight permissions run from allow-emit to deny-unlisten.
PermissionManifest plugin_manifest(const PluginTable& table) {
    PermissionManifest manifest;
    manifest.default_group = default_group(owned(
        table.default_members, [](std::string_view command) { return permission_identifier(Effect::allow, command); }));
    for (const auto effect : {Effect::allow, Effect::deny}) {
        for (const auto command : table.commands) {
            auto permission = command_permission(effect, command);
            // The identifier is copied before the permission is moved, because the order in which
            // call arguments are evaluated is unspecified and the key could otherwise be read
            // after the move.
            auto key = permission.identifier;
            insert_permission(manifest.permissions, std::move(key), std::move(permission));
        }
    }
    return manifest;
}

} // namespace

// Example: allow and "emit_to" give "allow-emit-to".
std::string permission_identifier(Effect effect, std::string_view command) {
    std::string identifier(effect == Effect::allow ? "allow-" : "deny-");
    identifier.reserve(identifier.size() + command.size());
    for (const char c : command) identifier.push_back(c == '_' ? '-' : c);
    return identifier;
}

CommandPermission command_permission(Effect effect, std::string_view command) {
    CommandPermission permission;
    permission.identifier = permission_identifier(effect, command);
    (effect == Effect::allow ? permission.allow_commands : permission.deny_commands).emplace_back(command);
    return permission;
}

ManifestMap build_builtin_manifests() {
    ManifestMap manifests;
    // "core" goes in first, then the nine tables in key order, making ten manifests in all.
    insert_manifest(manifests, "core", core_manifest());
    for (const auto& table : plugin_tables) {
        insert_manifest(manifests, std::string(table.key), plugin_manifest(table));
    }
    return manifests;
}

} // namespace tressival::permissions
