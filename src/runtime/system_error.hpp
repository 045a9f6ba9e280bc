#pragma once

#include <string>

namespace tressival::runtime {

// An error reported by the operating system, as its error number.
struct SystemError {
    int code = 0;

    // The system's text for the error and its number, e.g. "Resource temporarily unavailable (os error 11)".
    std::string debug_description() const;
};

} // namespace tressival::runtime
