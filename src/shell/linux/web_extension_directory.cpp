// Where the engine finds the bridge's web-process extension. A program can go without it by linking
// a definition of its own (see tressival_add_program's WITHOUT_WEB_EXTENSION): an object file of the
// program comes before this library, which then never brings in this one.
#include "shell/linux/web_extension_directory.hpp"

namespace tressival::shell::linux_backend {

const char* web_extension_directory() {
    return TRESSIVAL_WEB_EXTENSION_DIR;
}

} // namespace tressival::shell::linux_backend
