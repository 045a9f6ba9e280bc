#include "runtime/system_error.hpp"

#include <cstring>

namespace tressival::runtime {

std::string SystemError::debug_description() const {
    char buffer[256];
    // The GNU form: returns a pointer to the text, which need not be the buffer.
    const char* text = ::strerror_r(code, buffer, sizeof buffer);
    return std::string(text) + " (os error " + std::to_string(code) + ")";
}

} // namespace tressival::runtime
