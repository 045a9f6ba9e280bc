#pragma once

#include "context/config/url.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tressival {

// Where a window's browser view starts.
struct ExternalUrl { // an "http" or "https" address, navigated to unchanged
    Url url;
    friend bool operator==(const ExternalUrl&, const ExternalUrl&) = default;
};
struct ApplicationPath { // a path inside the application, served on its own origin
    std::filesystem::path path;
    friend bool operator==(const ApplicationPath&, const ApplicationPath&) = default;
};
struct CustomSchemeUrl { // an address of any other scheme, the application's own schemes
    Url url;
    friend bool operator==(const CustomSchemeUrl&, const CustomSchemeUrl&) = default;
};
using StartLocation = std::variant<ExternalUrl, ApplicationPath, CustomSchemeUrl>;

// A start location read from a text: an absolute "http" or "https" URL is external, an absolute URL of
// another scheme is a custom-scheme one, and every other text is a path inside the application.
StartLocation start_location_from_text(std::string_view text);

enum class Theme { light, dark };

enum class TitleBarStyle { visible, transparent, overlay };

struct Position {
    double x = 0;
    double y = 0;
    friend bool operator==(const Position&, const Position&) = default;
};

struct Color {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;
    friend bool operator==(const Color&, const Color&) = default;
};

// Keeps the window inside the monitor's work area: a plain switch, or a margin to keep clear.
struct PreventOverflowMargin {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const PreventOverflowMargin&, const PreventOverflowMargin&) = default;
};
using PreventOverflow = std::variant<bool, PreventOverflowMargin>;

enum class WindowEffect {
    appearance_based,
    light,
    dark,
    medium_light,
    ultra_dark,
    titlebar,
    selection,
    menu,
    popover,
    sidebar,
    header_view,
    sheet,
    window_background,
    hud_window,
    full_screen_ui,
    tooltip,
    content_background,
    under_window_background,
    under_page_background,
    mica,
    mica_dark,
    mica_light,
    tabbed,
    tabbed_dark,
    tabbed_light,
    blur,
    acrylic,
};

enum class WindowEffectState { follows_window_active_state, active, inactive };

struct WindowEffects {
    std::vector<WindowEffect> effects;
    std::optional<WindowEffectState> state;
    std::optional<double> radius;
    std::optional<Color> color;
    friend bool operator==(const WindowEffects&, const WindowEffects&) = default;
};

enum class BackgroundThrottling { disabled, suspend, throttle };

enum class ScrollBarStyle { default_style, fluent_overlay };

// The title a window gets when its definition names none.
inline constexpr std::string_view default_window_title = "Truss";

// One window of the shell's window schema: 61 settings in this order. Each member starts at the value
// that the schema gives an absent key; "unset" optional settings leave the choice to the shell.
struct WindowDefinition {
    std::string label = "main";
    bool create = true;
    StartLocation url = ApplicationPath{"index.html"};
    std::optional<std::string> user_agent;
    bool drag_drop_enabled = true;
    bool center = false;
    std::optional<double> x;
    std::optional<double> y;
    double width = 800; // inner size, in logical pixels
    double height = 600;
    std::optional<double> min_width;
    std::optional<double> min_height;
    std::optional<double> max_width;
    std::optional<double> max_height;
    std::optional<PreventOverflow> prevent_overflow;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    std::string title = std::string(default_window_title);
    bool fullscreen = false;
    bool focus = true;
    bool focusable = true;
    bool transparent = false;
    bool maximized = false;
    bool visible = true;
    bool decorations = true;
    bool always_on_bottom = false;
    bool always_on_top = false;
    bool visible_on_all_workspaces = false;
    bool content_protected = false;
    bool skip_taskbar = false;
    std::optional<std::string> window_classname;
    std::optional<Theme> theme;
    TitleBarStyle title_bar_style = TitleBarStyle::visible;
    std::optional<Position> traffic_light_position;
    bool hidden_title = false;
    bool accept_first_mouse = false;
    std::optional<std::string> tabbing_identifier;
    std::optional<std::string> additional_browser_args;
    bool shadow = true;
    std::optional<WindowEffects> window_effects;
    bool incognito = false;
    std::optional<std::string> parent;
    std::optional<Url> proxy_url;
    bool zoom_hotkeys_enabled = false;
    bool browser_extensions_enabled = false;
    bool use_https_scheme = false;
    std::optional<bool> devtools;
    std::optional<Color> background_color;
    std::optional<BackgroundThrottling> background_throttling;
    bool javascript_disabled = false;
    bool allow_link_preview = true;
    bool disable_input_accessory_view = false;
    std::optional<std::filesystem::path> data_directory;
    std::optional<std::array<std::uint8_t, 16>> data_store_identifier;
    ScrollBarStyle scroll_bar_style = ScrollBarStyle::default_style;
    std::optional<std::string> activity_name;
    std::optional<std::string> created_by_activity_name;
    std::optional<std::string> requested_by_scene_identifier;
    bool general_autofill_enabled = true;

    friend bool operator==(const WindowDefinition&, const WindowDefinition&) = default;
};

} // namespace tressival
