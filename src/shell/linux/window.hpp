#pragma once

#include "shell/window_spec.hpp"

#include <gtk/gtk.h>

// Native top-level windows: the settings of a window definition that GTK can express.
namespace tressival::shell::linux_backend {

// A new top-level window, named by its label, with the definition's settings and the icon.
GtkWidget* new_window(const WindowSpec& spec, GtkWindow* parent, const std::optional<WindowIcon>& icon);

// A size of a window definition (logical pixels) in the toolkit's units on `widget`'s screen: scaled
// by the desktop's DPI over 96, as the engine zooms the page, and held to what the display can take
// (from 1 pixel up). A size that is no number gets the smallest.
int toolkit_length(GtkWidget* widget, double logical);

} // namespace tressival::shell::linux_backend
