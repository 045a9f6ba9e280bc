#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tressival::shell {

// One window as the shell creates it: the window definition's settings in the shell's own terms,
// with the start location already resolved to an address the view can load.
struct WindowSpec {
    enum class Theme { system, light, dark };
    struct Colour {
        std::uint8_t red, green, blue, alpha;
    };

    std::string label = "main";
    bool create = true;
    std::string start_url;
    std::string title;

    // Client-area size in logical pixels; the platform scales it to physical pixels.
    double width = 800;
    double height = 600;
    std::optional<double> x;
    std::optional<double> y;
    bool center = false;
    std::optional<double> min_width;
    std::optional<double> min_height;
    std::optional<double> max_width;
    std::optional<double> max_height;

    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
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
    bool skip_taskbar = false;
    Theme theme = Theme::system;
    std::optional<std::string> parent; // label of a window created earlier

    // Browser view.
    std::optional<std::string> user_agent;
    bool drag_drop_enabled = true;
    bool incognito = false;
    std::optional<std::string> proxy_url;
    std::optional<bool> devtools;
    std::optional<Colour> background_color;
    bool javascript_disabled = false;
    bool zoom_hotkeys_enabled = false;
    std::optional<std::string> data_directory;
};

// An RGBA image for a window icon. The pixels are borrowed from constant data.
struct WindowIcon {
    std::span<const std::uint8_t> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    // Accepted only when both sides are non-zero and the bytes are exactly width * height * 4.
    bool valid() const {
        return width != 0 && height != 0 &&
               rgba.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    }
};

} // namespace tressival::shell
