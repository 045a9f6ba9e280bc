#pragma once

namespace tressival::runtime {

// Readies the process before anything else runs on it; called first by `runtime_start`, while the
// process has its one thread.
//
// On POSIX systems: the standard descriptors 0, 1 and 2 are made valid (a closed one is opened on
// /dev/null, so that no descriptor opened later, such as the display connection, takes its place
// and receives what is meant for the stream); SIGPIPE is ignored, so a write to a reader that has
// gone fails with an error instead of ending the process; and the quit signals (SIGINT, SIGTERM) are
// caught from here on and held until the event loop takes them (runtime/linux/quit_signals.hpp); the
// program's first stage has held them blocked since the exec, and any that came meanwhile count.
void prepare_process() noexcept;

} // namespace tressival::runtime
