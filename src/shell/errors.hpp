#pragma once

#include <string>

namespace tressival::shell {

// The shell's error value. Its description is what a fatal-failure report prints.
struct ShellError {
    std::string message;

    std::string debug_description() const { return message; }
};

} // namespace tressival::shell
