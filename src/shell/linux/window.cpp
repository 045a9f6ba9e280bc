// Native top-level windows on GTK 3.
#include "shell/linux/window.hpp"

#include "shell/device_pixels.hpp"
#include "shell/linux/gtk_support.hpp"

#include <algorithm>

namespace tressival::shell::linux_backend {
namespace {

// X11 carries sizes and positions as 16-bit numbers, and GTK holds them to that range.
constexpr int largest_coordinate = G_MAXSHORT;
constexpr int smallest_coordinate = G_MINSHORT;

// Toolkit units per logical pixel: the desktop's DPI over 96, by which the engine zooms the page, so
// that the page gets as many CSS pixels as the definition asks for. GDK's whole-number scale factor
// is not in it: GTK applies that itself, and so does the engine.
double desktop_scale(GtkWidget* widget) {
    GdkScreen* screen = gtk_widget_get_screen(widget);
    gtk_settings_get_for_screen(screen); // the settings give the screen its resolution
    const double dpi = gdk_screen_get_resolution(screen);
    return dpi > 0 ? dpi / 96.0 : 1.0;
}

// The largest length in toolkit units whose device pixels the display can still take.
int largest_length(GtkWidget* widget) {
    return largest_coordinate / std::max(1, gtk_widget_get_scale_factor(widget));
}

void apply_window_settings(GtkWindow* window, const WindowSpec& spec) {
    gtk_window_set_title(window, spec.title.c_str());
    GtkWidget* widget = GTK_WIDGET(window);
    gtk_window_set_default_size(window, toolkit_length(widget, spec.width),
                                toolkit_length(widget, spec.height));
    gtk_window_set_resizable(window, spec.resizable);
    if (spec.min_width || spec.min_height || spec.max_width || spec.max_height) {
        GdkGeometry geometry{};
        int hints = 0;
        if (spec.min_width || spec.min_height) {
            geometry.min_width = spec.min_width ? toolkit_length(widget, *spec.min_width) : 0;
            geometry.min_height = spec.min_height ? toolkit_length(widget, *spec.min_height) : 0;
            hints |= GDK_HINT_MIN_SIZE;
        }
        if (spec.max_width || spec.max_height) {
            geometry.max_width =
                spec.max_width ? toolkit_length(widget, *spec.max_width) : largest_length(widget);
            geometry.max_height =
                spec.max_height ? toolkit_length(widget, *spec.max_height) : largest_length(widget);
            hints |= GDK_HINT_MAX_SIZE;
        }
        gtk_window_set_geometry_hints(window, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
    }
    if (spec.x && spec.y) {
        const double scale = desktop_scale(widget);
        gtk_window_move(window, device_pixels(*spec.x, scale, smallest_coordinate, largest_coordinate),
                        device_pixels(*spec.y, scale, smallest_coordinate, largest_coordinate));
    } else if (spec.center) {
        gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    }
    gtk_window_set_deletable(window, spec.closable);
    gtk_window_set_decorated(window, spec.decorations);
    gtk_window_set_accept_focus(window, spec.focusable);
    gtk_window_set_focus_on_map(window, spec.focus && spec.focusable);
    gtk_window_set_keep_above(window, spec.always_on_top);
    gtk_window_set_keep_below(window, spec.always_on_bottom);
    gtk_window_set_skip_taskbar_hint(window, spec.skip_taskbar);
    gtk_window_set_skip_pager_hint(window, spec.skip_taskbar);
    if (spec.visible_on_all_workspaces) {
        gtk_window_stick(window);
    }
    if (spec.maximized) {
        gtk_window_maximize(window);
    }
    if (spec.fullscreen) {
        gtk_window_fullscreen(window);
    }
    if (spec.transparent) {
        GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window));
        if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) {
            gtk_widget_set_visual(GTK_WIDGET(window), visual);
        }
        gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
    }
    if (spec.theme != WindowSpec::Theme::system) {
        g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                     spec.theme == WindowSpec::Theme::dark, nullptr);
    }
}

// Window-manager functions GTK has no setter for: they apply once the window exists on the display.
void restrict_functions(GtkWidget* widget, gpointer data) {
    const auto* spec = static_cast<const WindowSpec*>(data);
    int functions = GDK_FUNC_ALL;
    if (!spec->minimizable) {
        functions |= GDK_FUNC_MINIMIZE; // with GDK_FUNC_ALL set, listed functions are the ones removed
    }
    if (!spec->maximizable) {
        functions |= GDK_FUNC_MAXIMIZE;
    }
    gdk_window_set_functions(gtk_widget_get_window(widget), static_cast<GdkWMFunction>(functions));
}

void set_icon(GtkWindow* window, const WindowIcon& icon) {
    GBytes* bytes = g_bytes_new_static(icon.rgba.data(), icon.rgba.size());
    GObjectPtr<GdkPixbuf> pixbuf(
        gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                  static_cast<int>(icon.height), static_cast<int>(icon.width * 4)));
    g_bytes_unref(bytes);
    gtk_window_set_icon(window, pixbuf.get());
}

} // namespace

int toolkit_length(GtkWidget* widget, double logical) {
    return device_pixels(logical, desktop_scale(widget), 1, largest_length(widget));
}

GtkWidget* new_window(const WindowSpec& spec, GtkWindow* parent, const std::optional<WindowIcon>& icon) {
    GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(widget);
    gtk_widget_set_name(widget, spec.label.c_str());
    apply_window_settings(window, spec);
    if (parent != nullptr) {
        gtk_window_set_transient_for(window, parent);
    }
    if (icon && icon->valid()) {
        set_icon(window, *icon);
    }
    if (!spec.minimizable || !spec.maximizable) {
        auto* kept = new WindowSpec(spec);
        g_signal_connect_data(
            widget, "realize", G_CALLBACK(restrict_functions), kept,
            [](gpointer data, GClosure*) { delete static_cast<WindowSpec*>(data); },
            static_cast<GConnectFlags>(G_CONNECT_AFTER));
    }
    return widget;
}

} // namespace tressival::shell::linux_backend
