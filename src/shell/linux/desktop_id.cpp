#include "shell/linux/desktop_id.hpp"

#include <gtk/gtk.h>

namespace tressival::shell::linux_backend {

bool init_toolkit_with_desktop_id() {
    g_set_prgname(desktop_id);
    if (!gtk_init_check(nullptr, nullptr)) {
        return false;
    }
    // Both halves of the windows' class carry the id, so a desktop matches the entry whichever it
    // reads. Starting the toolkit sets the class from the name, capitalised, so this comes after.
    gdk_set_program_class(desktop_id);
    return true;
}

} // namespace tressival::shell::linux_backend
