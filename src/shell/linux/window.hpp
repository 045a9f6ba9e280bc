#pragma once

#include "shell/window_spec.hpp"

#include <gtk/gtk.h>

// Native top-level windows: the settings of a window definition that GTK can express.
namespace tressival::shell::linux_backend {

// A new top-level window, named by its label, with the definition's settings and the icon.
GtkWidget* new_window(const WindowSpec& spec, GtkWindow* parent, const std::optional<WindowIcon>& icon);

} // namespace tressival::shell::linux_backend
