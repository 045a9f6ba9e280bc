// The system services of the shell core, for test programs of a build whose backend does not yet
// provide them.
#include "shell/platform.hpp"

#include <cstdlib>

#include <windows.h>
#include <bcrypt.h>

namespace tressival::shell::platform {

void fill_random(std::span<std::byte> out) {
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(out.data()), static_cast<ULONG>(out.size()),
                                        BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
        std::abort();
    }
}

bool on_main_thread() {
    return true;
}

std::vector<std::string> command_line() {
    return {};
}

} // namespace tressival::shell::platform
