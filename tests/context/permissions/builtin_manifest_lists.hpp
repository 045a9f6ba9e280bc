/*
 * Holds, as plain data, the expected permission contents of the nine plugin manifests, one entry
 * per manifest under its core: key. builtin_manifests_test compares each built PermissionManifest
 * against its entry: the allow and deny identifiers as the map's keys, each identifier naming its
 * one command, and the default group's members. builtin_command_names walks the same entries to
 * make the 163 full command names the access tests send. Editing a list therefore changes what
 * both test files expect. Adding or removing a command means changing its command, allow and deny
 * entries together at the same index and updating the 163 count.
 */
#pragma once

// The built-in permission data of the nine plugin manifests, written out: each manifest's commands and
// its permissions in stored order, and its default group's members in the group's own order.
#include <string>
#include <vector>

namespace tressival::permissions::fixtures {

// Holds one manifest's expected data. The lists relate by spelling: a command such as emit_to has
// the identifiers allow-emit-to and deny-emit-to, with the command's underscores turned into
// hyphens after the prefix. The test reads commands, allow_permissions and deny_permissions in
// step by index, so entry i of each must name the same command. It asserts that the three sizes
// match before pairing them.
struct ManifestList {
    // The manifest's key in the built map, which here is always core: followed by the plugin name.
    // builtin_command_names drops the first five characters with substr(5), so for core:window the
    // plugin part of each full name is window. The nine entries appear in the same byte order the
    // built map iterates in; the core key comes before them in the map and has no entry here.
    std::string key;
    // One name can occur in several manifests: new appears in core:image, core:menu and core:tray,
    // and set_icon in core:menu, core:tray and core:window. Each occurrence is a separate command
    // with its own pair of permissions. The sizes, in list order, are 15, 4, 5, 22, 8, 1, 12, 18
    // and 78, which sum to the 163 the access test asserts.
    std::vector<std::string> commands;          // in stored order
    // Entry i grants exactly commands[i] and nothing else: the test compares it to a
    // CommandPermission with this identifier whose allow_commands holds only that command. Every
    // text here starts with allow- and every deny text with deny-, and a precedes d. So the whole
    // allow half sorts before the deny half in the built map, which is why joining the two lists
    // gives the map's key order.
    std::vector<std::string> allow_permissions; // the first half of the stored permissions
    // Entry i denies exactly commands[i]: the expected record has this identifier and
    // deny_commands holding only that command. Its length must equal that of commands and
    // allow_permissions. If an entry is missing, the test stops at its size assert instead of
    // reading past the end.
    std::vector<std::string> deny_permissions;  // the second half, the commands in the same order
    // Each member is an allow- identifier of the same manifest, and no deny- identifier appears.
    // The group covers every command of core:event, core:image, core:menu, core:path,
    // core:resources and core:tray, but only 8 of 15 for core:app, 4 of 18 for core:webview and 28
    // of 78 for core:window. The test compares the list element by element, so reordering members
    // here, even into sorted order, makes it fail.
    std::vector<std::string> default_members;   // in the group's own order
};

// Returns the same vector on every call: the function-local static is built once, on the first
// call, and the reference stays valid for the rest of the program. builtin_command_names and the
// manifest test both iterate it front to back, so the order of entries sets the order of the
// generated names and of the traced test cases.
inline const std::vector<ManifestList>& plugin_manifest_lists() {
    // Each entry is aggregate-initialised by position in member order: key, commands, allow list,
    // deny list, default members. The braces carry no field names, so swapping two inner lists
    // still compiles and shows up only as test failures, such as allow identifiers appearing where
    // deny identifiers are expected.
    static const std::vector<ManifestList> lists = {
        {"core:app",
         {
            "app_hide", "app_show", "bundle_type", "default_window_icon", "fetch_data_store_identifiers",
            "identifier", "name", "register_listener", "remove_data_store", "remove_listener", "set_app_theme",
            "set_dock_visibility", "supports_multiple_windows", "truss_version", "version",
         },
         {
            "allow-app-hide", "allow-app-show", "allow-bundle-type", "allow-default-window-icon",
            "allow-fetch-data-store-identifiers", "allow-identifier", "allow-name", "allow-register-listener",
            "allow-remove-data-store", "allow-remove-listener", "allow-set-app-theme",
            "allow-set-dock-visibility", "allow-supports-multiple-windows", "allow-truss-version",
            "allow-version",
         },
         {
            "deny-app-hide", "deny-app-show", "deny-bundle-type", "deny-default-window-icon",
            "deny-fetch-data-store-identifiers", "deny-identifier", "deny-name", "deny-register-listener",
            "deny-remove-data-store", "deny-remove-listener", "deny-set-app-theme", "deny-set-dock-visibility",
            "deny-supports-multiple-windows", "deny-truss-version", "deny-version",
         },
         {
            "allow-version", "allow-name", "allow-truss-version", "allow-identifier", "allow-bundle-type",
            "allow-register-listener", "allow-remove-listener", "allow-supports-multiple-windows",
         }},
        {"core:event",
         {
            "emit", "emit_to", "listen", "unlisten",
         },
         {
            "allow-emit", "allow-emit-to", "allow-listen", "allow-unlisten",
         },
         {
            "deny-emit", "deny-emit-to", "deny-listen", "deny-unlisten",
         },
         {
            "allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to",
         }},
        {"core:image",
         {
            "from_bytes", "from_path", "new", "rgba", "size",
         },
         {
            "allow-from-bytes", "allow-from-path", "allow-new", "allow-rgba", "allow-size",
         },
         {
            "deny-from-bytes", "deny-from-path", "deny-new", "deny-rgba", "deny-size",
         },
         {
            "allow-new", "allow-from-bytes", "allow-from-path", "allow-rgba", "allow-size",
         }},
        {"core:menu",
         {
            "append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup",
            "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
            "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_checked",
            "set_enabled", "set_icon", "set_text", "text",
         },
         {
            "allow-append", "allow-create-default", "allow-get", "allow-insert", "allow-is-checked",
            "allow-is-enabled", "allow-items", "allow-new", "allow-popup", "allow-prepend", "allow-remove",
            "allow-remove-at", "allow-set-accelerator", "allow-set-as-app-menu",
            "allow-set-as-help-menu-for-nsapp", "allow-set-as-window-menu",
            "allow-set-as-windows-menu-for-nsapp", "allow-set-checked", "allow-set-enabled", "allow-set-icon",
            "allow-set-text", "allow-text",
         },
         {
            "deny-append", "deny-create-default", "deny-get", "deny-insert", "deny-is-checked",
            "deny-is-enabled", "deny-items", "deny-new", "deny-popup", "deny-prepend", "deny-remove",
            "deny-remove-at", "deny-set-accelerator", "deny-set-as-app-menu",
            "deny-set-as-help-menu-for-nsapp", "deny-set-as-window-menu", "deny-set-as-windows-menu-for-nsapp",
            "deny-set-checked", "deny-set-enabled", "deny-set-icon", "deny-set-text", "deny-text",
         },
         {
            "allow-new", "allow-append", "allow-prepend", "allow-insert", "allow-remove", "allow-remove-at",
            "allow-items", "allow-get", "allow-popup", "allow-create-default", "allow-set-as-app-menu",
            "allow-set-as-window-menu", "allow-text", "allow-set-text", "allow-is-enabled",
            "allow-set-enabled", "allow-set-accelerator", "allow-set-as-windows-menu-for-nsapp",
            "allow-set-as-help-menu-for-nsapp", "allow-is-checked", "allow-set-checked", "allow-set-icon",
         }},
        {"core:path",
         {
            "basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
            "resolve_directory",
         },
         {
            "allow-basename", "allow-dirname", "allow-extname", "allow-is-absolute", "allow-join",
            "allow-normalize", "allow-resolve", "allow-resolve-directory",
         },
         {
            "deny-basename", "deny-dirname", "deny-extname", "deny-is-absolute", "deny-join", "deny-normalize",
            "deny-resolve", "deny-resolve-directory",
         },
         {
            "allow-resolve-directory", "allow-resolve", "allow-normalize", "allow-join", "allow-dirname",
            "allow-extname", "allow-basename", "allow-is-absolute",
         }},
        {"core:resources",
         {
            "close",
         },
         {
            "allow-close",
         },
         {
            "deny-close",
         },
         {
            "allow-close",
         }},
        {"core:tray",
         {
            "get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
            "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
            "set_title", "set_tooltip", "set_visible",
         },
         {
            "allow-get-by-id", "allow-new", "allow-remove-by-id", "allow-set-icon",
            "allow-set-icon-as-template", "allow-set-icon-with-as-template", "allow-set-menu",
            "allow-set-show-menu-on-left-click", "allow-set-temp-dir-path", "allow-set-title",
            "allow-set-tooltip", "allow-set-visible",
         },
         {
            "deny-get-by-id", "deny-new", "deny-remove-by-id", "deny-set-icon", "deny-set-icon-as-template",
            "deny-set-icon-with-as-template", "deny-set-menu", "deny-set-show-menu-on-left-click",
            "deny-set-temp-dir-path", "deny-set-title", "deny-set-tooltip", "deny-set-visible",
         },
         {
            "allow-new", "allow-get-by-id", "allow-remove-by-id", "allow-set-icon", "allow-set-menu",
            "allow-set-tooltip", "allow-set-title", "allow-set-visible", "allow-set-temp-dir-path",
            "allow-set-icon-as-template", "allow-set-icon-with-as-template",
            "allow-set-show-menu-on-left-click",
         }},
        {"core:webview",
         {
            "clear_all_browsing_data", "create_webview", "create_webview_window", "get_all_webviews",
            "internal_toggle_devtools", "print", "reparent", "set_webview_auto_resize",
            "set_webview_background_color", "set_webview_focus", "set_webview_position", "set_webview_size",
            "set_webview_zoom", "webview_close", "webview_hide", "webview_position", "webview_show",
            "webview_size",
         },
         {
            "allow-clear-all-browsing-data", "allow-create-webview", "allow-create-webview-window",
            "allow-get-all-webviews", "allow-internal-toggle-devtools", "allow-print", "allow-reparent",
            "allow-set-webview-auto-resize", "allow-set-webview-background-color", "allow-set-webview-focus",
            "allow-set-webview-position", "allow-set-webview-size", "allow-set-webview-zoom",
            "allow-webview-close", "allow-webview-hide", "allow-webview-position", "allow-webview-show",
            "allow-webview-size",
         },
         {
            "deny-clear-all-browsing-data", "deny-create-webview", "deny-create-webview-window",
            "deny-get-all-webviews", "deny-internal-toggle-devtools", "deny-print", "deny-reparent",
            "deny-set-webview-auto-resize", "deny-set-webview-background-color", "deny-set-webview-focus",
            "deny-set-webview-position", "deny-set-webview-size", "deny-set-webview-zoom",
            "deny-webview-close", "deny-webview-hide", "deny-webview-position", "deny-webview-show",
            "deny-webview-size",
         },
         {
            "allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
            "allow-internal-toggle-devtools",
         }},
        {"core:window",
         {
            "activity_name", "available_monitors", "center", "close", "create", "current_monitor",
            "cursor_position", "destroy", "get_all_windows", "hide", "inner_position", "inner_size",
            "internal_toggle_maximize", "is_always_on_top", "is_closable", "is_decorated", "is_enabled",
            "is_focused", "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized",
            "is_resizable", "is_visible", "maximize", "minimize", "monitor_from_point", "outer_position",
            "outer_size", "primary_monitor", "request_user_attention", "scale_factor", "scene_identifier",
            "set_always_on_bottom", "set_always_on_top", "set_background_color", "set_badge_count",
            "set_badge_label", "set_closable", "set_content_protected", "set_cursor_grab", "set_cursor_icon",
            "set_cursor_position", "set_cursor_visible", "set_decorations", "set_effects", "set_enabled",
            "set_focus", "set_focusable", "set_fullscreen", "set_icon", "set_ignore_cursor_events",
            "set_max_size", "set_maximizable", "set_min_size", "set_minimizable", "set_overlay_icon",
            "set_position", "set_progress_bar", "set_resizable", "set_shadow", "set_simple_fullscreen",
            "set_size", "set_size_constraints", "set_skip_taskbar", "set_theme", "set_title",
            "set_title_bar_style", "set_visible_on_all_workspaces", "show", "start_dragging",
            "start_resize_dragging", "theme", "title", "toggle_maximize", "unmaximize", "unminimize",
         },
         {
            "allow-activity-name", "allow-available-monitors", "allow-center", "allow-close", "allow-create",
            "allow-current-monitor", "allow-cursor-position", "allow-destroy", "allow-get-all-windows",
            "allow-hide", "allow-inner-position", "allow-inner-size", "allow-internal-toggle-maximize",
            "allow-is-always-on-top", "allow-is-closable", "allow-is-decorated", "allow-is-enabled",
            "allow-is-focused", "allow-is-fullscreen", "allow-is-maximizable", "allow-is-maximized",
            "allow-is-minimizable", "allow-is-minimized", "allow-is-resizable", "allow-is-visible",
            "allow-maximize", "allow-minimize", "allow-monitor-from-point", "allow-outer-position",
            "allow-outer-size", "allow-primary-monitor", "allow-request-user-attention", "allow-scale-factor",
            "allow-scene-identifier", "allow-set-always-on-bottom", "allow-set-always-on-top",
            "allow-set-background-color", "allow-set-badge-count", "allow-set-badge-label",
            "allow-set-closable", "allow-set-content-protected", "allow-set-cursor-grab",
            "allow-set-cursor-icon", "allow-set-cursor-position", "allow-set-cursor-visible",
            "allow-set-decorations", "allow-set-effects", "allow-set-enabled", "allow-set-focus",
            "allow-set-focusable", "allow-set-fullscreen", "allow-set-icon", "allow-set-ignore-cursor-events",
            "allow-set-max-size", "allow-set-maximizable", "allow-set-min-size", "allow-set-minimizable",
            "allow-set-overlay-icon", "allow-set-position", "allow-set-progress-bar", "allow-set-resizable",
            "allow-set-shadow", "allow-set-simple-fullscreen", "allow-set-size", "allow-set-size-constraints",
            "allow-set-skip-taskbar", "allow-set-theme", "allow-set-title", "allow-set-title-bar-style",
            "allow-set-visible-on-all-workspaces", "allow-show", "allow-start-dragging",
            "allow-start-resize-dragging", "allow-theme", "allow-title", "allow-toggle-maximize",
            "allow-unmaximize", "allow-unminimize",
         },
         {
            "deny-activity-name", "deny-available-monitors", "deny-center", "deny-close", "deny-create",
            "deny-current-monitor", "deny-cursor-position", "deny-destroy", "deny-get-all-windows",
            "deny-hide", "deny-inner-position", "deny-inner-size", "deny-internal-toggle-maximize",
            "deny-is-always-on-top", "deny-is-closable", "deny-is-decorated", "deny-is-enabled",
            "deny-is-focused", "deny-is-fullscreen", "deny-is-maximizable", "deny-is-maximized",
            "deny-is-minimizable", "deny-is-minimized", "deny-is-resizable", "deny-is-visible",
            "deny-maximize", "deny-minimize", "deny-monitor-from-point", "deny-outer-position",
            "deny-outer-size", "deny-primary-monitor", "deny-request-user-attention", "deny-scale-factor",
            "deny-scene-identifier", "deny-set-always-on-bottom", "deny-set-always-on-top",
            "deny-set-background-color", "deny-set-badge-count", "deny-set-badge-label", "deny-set-closable",
            "deny-set-content-protected", "deny-set-cursor-grab", "deny-set-cursor-icon",
            "deny-set-cursor-position", "deny-set-cursor-visible", "deny-set-decorations", "deny-set-effects",
            "deny-set-enabled", "deny-set-focus", "deny-set-focusable", "deny-set-fullscreen", "deny-set-icon",
            "deny-set-ignore-cursor-events", "deny-set-max-size", "deny-set-maximizable", "deny-set-min-size",
            "deny-set-minimizable", "deny-set-overlay-icon", "deny-set-position", "deny-set-progress-bar",
            "deny-set-resizable", "deny-set-shadow", "deny-set-simple-fullscreen", "deny-set-size",
            "deny-set-size-constraints", "deny-set-skip-taskbar", "deny-set-theme", "deny-set-title",
            "deny-set-title-bar-style", "deny-set-visible-on-all-workspaces", "deny-show",
            "deny-start-dragging", "deny-start-resize-dragging", "deny-theme", "deny-title",
            "deny-toggle-maximize", "deny-unmaximize", "deny-unminimize",
         },
         {
            "allow-get-all-windows", "allow-scale-factor", "allow-inner-position", "allow-outer-position",
            "allow-inner-size", "allow-outer-size", "allow-is-fullscreen", "allow-is-minimized",
            "allow-is-maximized", "allow-is-focused", "allow-is-decorated", "allow-is-resizable",
            "allow-is-maximizable", "allow-is-minimizable", "allow-is-closable", "allow-is-visible",
            "allow-is-enabled", "allow-title", "allow-current-monitor", "allow-primary-monitor",
            "allow-monitor-from-point", "allow-available-monitors", "allow-cursor-position", "allow-theme",
            "allow-is-always-on-top", "allow-activity-name", "allow-scene-identifier",
            "allow-internal-toggle-maximize",
         }},
    };
    // Every caller shares this one vector, and because it is const, no test can change the data
    // another test reads.
    return lists;
}

} // namespace tressival::permissions::fixtures
