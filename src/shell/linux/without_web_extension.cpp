// Linked into a program that carries every bridge request through the bridge's scheme, the route of
// engines where the web-process extension cannot be loaded.
#include "shell/linux/web_extension_directory.hpp"

namespace tressival::shell::linux_backend {

const char* web_extension_directory() {
    return nullptr;
}

} // namespace tressival::shell::linux_backend
