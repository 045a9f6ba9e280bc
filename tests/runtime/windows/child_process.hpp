#pragma once

#include <string>
#include <vector>

namespace tressival::testing {

// How a Windows program ended and what it wrote on its standard error stream.
struct ChildOutcome {
    unsigned long exit_code = 0; // the process's exit status (an NTSTATUS when the system ended it)
    std::string standard_error;
};

// Runs `program` with `arguments` to its end. Without a standard error stream, the child starts with
// none at all, as a desktop launch starts a GUI program.
ChildOutcome run_child(const std::string& program, const std::vector<std::string>& arguments,
                       bool with_standard_error = true);

} // namespace tressival::testing
