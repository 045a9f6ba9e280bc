#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace tressival::testing {

// How to start a program for a whole-process test.
struct ProcessLaunch {
    std::string program;
    std::vector<std::string> arguments;
    std::optional<rlim_t> address_space_limit;  // RLIMIT_AS of the child, in bytes
    std::vector<std::string> unset_environment; // variables the child does not inherit
    std::vector<std::string> set_environment;   // "NAME=value" entries added for the child
    bool without_standard_error = false;        // start it with its standard error stream closed
    // How long it may run. A child still running then is killed with everything it started.
    std::chrono::milliseconds timeout = std::chrono::seconds(60);
};

// How it ended and what it wrote.
struct ProcessOutcome {
    std::optional<int> exit_code; // when it exited
    std::optional<int> signal;    // when a signal ended it
    std::string standard_error;
    std::string standard_output;
    bool timed_out = false; // it ran past its timeout and was killed (signal is then SIGKILL)
};

// Runs the program to its end, or until its timeout, which the outcome reports (and a line on the
// standard error stream names). The child never writes a core file. It runs in a process group of its
// own, so that the kill reaches the processes it started too.
ProcessOutcome run_process(const ProcessLaunch& launch);

} // namespace tressival::testing
