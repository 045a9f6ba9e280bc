// The 61 settings of a window definition: what an absent key gives and what the program's main window
// holds, written out setting by setting. A default that changes in the code fails here.
#include "context/config/build_settings.hpp"
#include "context/config/compiled_config.hpp"
#include "context/config/window_schema.hpp"

#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tressival {
namespace {

using nlohmann::json;

// Strings are quoted, so a string setting never matches the table text of a flag or number with
// the same letters.
std::string shown(const std::string& text) {
    return "\"" + text + "\"";
}
// Booleans appear bare, matching the unquoted true and false in the table's columns.
std::string shown(bool value) {
    return value ? "true" : "false";
}
// %g drops trailing zeros, so 800.0 shows as "800" and 1180.0 as "1180", while a value beyond six
// significant digits would show in exponent form, such as "1.23457e+06".
std::string shown(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}
// The last branch uses std::get, which throws std::bad_variant_access if the location holds any
// alternative other than the three tested here.
std::string shown(const StartLocation& location) {
    if (const auto* external = std::get_if<ExternalUrl>(&location)) {
        return "external " + external->url.text();
    }
    if (const auto* path = std::get_if<ApplicationPath>(&location)) {
        return "application path " + path->path.string();
    }
    return "custom scheme " + std::get<CustomSchemeUrl>(location).url.text();
}
// The return after the switch is reached only for a value that matches none of the three cases,
// and shows it as "?".
std::string shown(TitleBarStyle style) {
    switch (style) {
    case TitleBarStyle::visible:
        return "visible";
    case TitleBarStyle::transparent:
        return "transparent";
    case TitleBarStyle::overlay:
        return "overlay";
    }
    return "?";
}
// Any value other than default_style shows as "fluentOverlay".
std::string shown(ScrollBarStyle style) {
    return style == ScrollBarStyle::default_style ? "\"default\"" : "\"fluentOverlay\"";
}
// Every optional setting is unset by default; what a set one holds does not matter here.
template <class T> std::string shown(const std::optional<T>& value) {
    // This template takes every std::optional member, including an optional string, so a set value
    // never reaches the overloads above.
    return value ? "set" : "unset";
}

// One setting: number is its position (1 to 61) used in failure traces, key is the name the schema
// takes, aliases are other names for the same setting, and value renders a definition's member
// through shown for comparison with the two text columns.
struct Row {
    int number;
    const char* key;
    std::vector<const char*> aliases;
    const char* absent;      // what an absent key gives
    const char* main_window; // what the program's main window holds
    std::function<std::string(const WindowDefinition&)> value;
};

// Each row's lambda calls the shown overload chosen by the member's type, so a member whose type
// has no overload fails to compile instead of comparing wrongly.
#define SETTING(member) [](const WindowDefinition& w) { return shown(w.member); }

// The table is a function-local static, built once on the first call and shared by all three tests
// through the returned reference.
const std::vector<Row>& rows() {
    static const std::vector<Row> table = {
        {1, "label", {}, "\"main\"", "\"main\"", SETTING(label)},
        {2, "create", {}, "true", "true", SETTING(create)},
        {3, "url", {}, "application path index.html", "external https://orlimo.com/tressival/", SETTING(url)},
        {4, "userAgent", {"user-agent"}, "unset", "unset", SETTING(user_agent)},
        {5, "dragDropEnabled", {"drag-drop-enabled"}, "true", "true", SETTING(drag_drop_enabled)},
        {6, "center", {}, "false", "false", SETTING(center)},
        {7, "x", {}, "unset", "unset", SETTING(x)},
        {8, "y", {}, "unset", "unset", SETTING(y)},
        {9, "width", {}, "800", "1180", SETTING(width)},
        {10, "height", {}, "600", "820", SETTING(height)},
        {11, "minWidth", {"min-width"}, "unset", "unset", SETTING(min_width)},
        {12, "minHeight", {"min-height"}, "unset", "unset", SETTING(min_height)},
        {13, "maxWidth", {"max-width"}, "unset", "unset", SETTING(max_width)},
        {14, "maxHeight", {"max-height"}, "unset", "unset", SETTING(max_height)},
        {15, "preventOverflow", {"prevent-overflow"}, "unset", "unset", SETTING(prevent_overflow)},
        {16, "resizable", {}, "true", "true", SETTING(resizable)},
        {17, "maximizable", {}, "true", "true", SETTING(maximizable)},
        {18, "minimizable", {}, "true", "true", SETTING(minimizable)},
        {19, "closable", {}, "true", "true", SETTING(closable)},
        // The shell's own placeholder title.
        {20, "title", {}, "\"Truss\"", "\"Tressival\"", SETTING(title)},
        {21, "fullscreen", {}, "false", "false", SETTING(fullscreen)},
        {22, "focus", {}, "true", "true", SETTING(focus)},
        {23, "focusable", {}, "true", "true", SETTING(focusable)},
        {24, "transparent", {}, "false", "false", SETTING(transparent)},
        {25, "maximized", {}, "false", "false", SETTING(maximized)},
        {26, "visible", {}, "true", "true", SETTING(visible)},
        {27, "decorations", {}, "true", "true", SETTING(decorations)},
        {28, "alwaysOnBottom", {"always-on-bottom"}, "false", "false", SETTING(always_on_bottom)},
        {29, "alwaysOnTop", {"always-on-top"}, "false", "false", SETTING(always_on_top)},
        {30,
         "visibleOnAllWorkspaces",
         {"visible-on-all-workspaces"},
         "false",
         "false",
         SETTING(visible_on_all_workspaces)},
        {31, "contentProtected", {"content-protected"}, "false", "false", SETTING(content_protected)},
        {32, "skipTaskbar", {"skip-taskbar"}, "false", "false", SETTING(skip_taskbar)},
        {33, "windowClassname", {}, "unset", "unset", SETTING(window_classname)},
        {34, "theme", {}, "unset", "unset", SETTING(theme)},
        {35, "titleBarStyle", {"title-bar-style"}, "visible", "visible", SETTING(title_bar_style)},
        {36,
         "trafficLightPosition",
         {"traffic-light-position"},
         "unset",
         "unset",
         SETTING(traffic_light_position)},
        {37, "hiddenTitle", {"hidden-title"}, "false", "false", SETTING(hidden_title)},
        {38, "acceptFirstMouse", {"accept-first-mouse"}, "false", "false", SETTING(accept_first_mouse)},
        {39, "tabbingIdentifier", {"tabbing-identifier"}, "unset", "unset", SETTING(tabbing_identifier)},
        {40,
         "additionalBrowserArgs",
         {"additional-browser-args"},
         "unset",
         "unset",
         SETTING(additional_browser_args)},
        {41, "shadow", {}, "true", "true", SETTING(shadow)},
        {42, "windowEffects", {"window-effects"}, "unset", "unset", SETTING(window_effects)},
        {43, "incognito", {}, "false", "false", SETTING(incognito)},
        {44, "parent", {}, "unset", "unset", SETTING(parent)},
        {45, "proxyUrl", {"proxy-url"}, "unset", "unset", SETTING(proxy_url)},
        {46, "zoomHotkeysEnabled", {"zoom-hotkeys-enabled"}, "false", "false", SETTING(zoom_hotkeys_enabled)},
        {47,
         "browserExtensionsEnabled",
         {"browser-extensions-enabled"},
         "false",
         "false",
         SETTING(browser_extensions_enabled)},
        {48, "useHttpsScheme", {"use-https-scheme"}, "false", "false", SETTING(use_https_scheme)},
        {49, "devtools", {}, "unset", "unset", SETTING(devtools)},
        {50, "backgroundColor", {"background-color"}, "unset", "unset", SETTING(background_color)},
        {51,
         "backgroundThrottling",
         {"background-throttling"},
         "unset",
         "unset",
         SETTING(background_throttling)},
        {52, "javascriptDisabled", {"javascript-disabled"}, "false", "false", SETTING(javascript_disabled)},
        {53, "allowLinkPreview", {"allow-link-preview"}, "true", "true", SETTING(allow_link_preview)},
        {54,
         "disableInputAccessoryView",
         {"disable-input-accessory-view", "disable_input_accessory_view"},
         "false",
         "false",
         SETTING(disable_input_accessory_view)},
        {55, "dataDirectory", {"data-directory"}, "unset", "unset", SETTING(data_directory)},
        {56,
         "dataStoreIdentifier",
         {"data-store-identifier"},
         "unset",
         "unset",
         SETTING(data_store_identifier)},
        {57, "scrollBarStyle", {"scroll-bar-style"}, "\"default\"", "\"default\"", SETTING(scroll_bar_style)},
        {58, "activityName", {"activity-name"}, "unset", "unset", SETTING(activity_name)},
        {59,
         "createdByActivityName",
         {"created-by-activity-name"},
         "unset",
         "unset",
         SETTING(created_by_activity_name)},
        {60,
         "requestedBySceneIdentifier",
         {"requested-by-scene-identifier"},
         "unset",
         "unset",
         SETTING(requested_by_scene_identifier)},
        {61,
         "generalAutofillEnabled",
         {"general-autofill-enabled"},
         "true",
         "true",
         SETTING(general_autofill_enabled)},
    };
    // Of the 61 rows, only url, width, height and title (rows 3, 9, 10 and 20) differ between the
    // two columns.
    return table;
}

#undef SETTING

// Two routes must agree on every default: reading an empty JSON object and default-constructing in
// code, both against the absent column.
TEST(WindowDefaults, AnAbsentKeyGivesTheSchemasDefault) {
    const auto read = read_window_definition(json::object());
    ASSERT_TRUE(read.has_value()) << read.error().debug_description();
    // A definition built in code without reading any JSON, so its defaults come from the type
    // itself.
    const WindowDefinition built;
    for (const Row& row : rows()) {
        SCOPED_TRACE(std::to_string(row.number) + " " + row.key);
        EXPECT_EQ(row.value(*read), row.absent) << "read from an empty object";
        EXPECT_EQ(row.value(built), row.absent) << "a definition made in code";
    }
}

// Each row of the main window, built from the compiled settings, is checked against the
// main_window column, so any setting the build changes beyond the four expected ones fails here.
TEST(WindowDefaults, TheMainWindowSetsUrlTitleWidthAndHeightAndKeepsTheRest) {
    const auto config = build_application_config();
    ASSERT_TRUE(config.has_value()) << config.error().debug_description();
    ASSERT_EQ(config->app.windows.size(), 1u);
    for (const Row& row : rows()) {
        SCOPED_TRACE(std::to_string(row.number) + " " + row.key);
        EXPECT_EQ(row.value(config->app.windows.front()), row.main_window);
    }
}

// The schema takes every key and alias of the table as that setting: null is a valid value of the
// optional ones, and the error for the others names the setting, not an unknown key.
TEST(WindowDefaults, EveryKeyAndAliasNamesItsSetting) {
    // Each row is tried under its key and under every alias, 61 keys and 36 aliases, 97 names in
    // all.
    std::size_t aliases = 0;
    for (const Row& row : rows()) {
        std::vector<const char*> names = row.aliases;
        names.push_back(row.key);
        aliases += row.aliases.size();
        for (const char* name : names) {
            SCOPED_TRACE(name);
            // Every name is set to JSON null: an optional setting may accept it and pass, and for
            // any other setting the error must name the row's key, which shows that the alias was
            // taken as that setting and not as an unknown key.
            const auto read = read_window_definition(json{{name, nullptr}});
            if (!read) {
                EXPECT_EQ(read.error().setting, row.key) << read.error().debug_description();
            }
        }
    }
    // Both counts guard the table itself, so dropping a row or an alias fails here even though the
    // loop above would still pass.
    EXPECT_EQ(rows().size(), 61u) << "the table above is incomplete";
    EXPECT_EQ(aliases, 36u) << "the table above is incomplete";
}

} // namespace
} // namespace tressival
