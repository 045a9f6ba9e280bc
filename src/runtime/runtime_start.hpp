#pragma once

namespace tressival::runtime {

// The program's exit code after a fatal failure escaped the entry function.
inline constexpr int fatal_failure_exit_code = 101;

// Runs the program's entry function on the calling thread, which must be the process's main thread,
// and returns the process's exit code: 0 when `entry` returns, 101 when a fatal failure escapes it
// (reported for the thread "main" first).
//
// Before `entry` it readies the process (`prepare_process`), gives the thread its identity "main" in
// our own record, installs the stack-overflow handler and the thread's alternate signal stack. The
// system's name of the main thread stays the program's name, which process tools rely on.
int runtime_start(void (*entry)()) noexcept;

} // namespace tressival::runtime
