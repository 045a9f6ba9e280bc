// Where the engine finds the bridge's web-process extension. A program can go without it by linking
// a definition of its own (see tressival_add_program's WITHOUT_WEB_EXTENSION): an object file of the
// program comes before this library, which then never brings in this one.
#include "shell/linux/web_extension_directory.hpp"

#include "shell/linux/web_extension_folder.hpp"

namespace tressival::shell::linux_backend {

const char* web_extension_directory() {
    const auto& folder = trusted_web_extension_folder();
    return folder ? folder->c_str() : nullptr;
}

} // namespace tressival::shell::linux_backend
