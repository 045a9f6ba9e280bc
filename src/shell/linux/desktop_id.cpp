#include "shell/linux/desktop_id.hpp"

#include <gtk/gtk.h>

namespace tressival::shell::linux_backend {

void claim_desktop_id() {
    // Both halves of the windows' class carry the id, so a desktop matches the entry whichever it reads.
    g_set_prgname(desktop_id);
    gdk_set_program_class(desktop_id);
}

} // namespace tressival::shell::linux_backend
