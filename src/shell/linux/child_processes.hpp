#pragma once

#include <chrono>

// The program's child processes (the engine's web and network processes and their helpers) at the
// program's end.
namespace tressival::shell::linux_backend {

// Returns once every child process of this one has ended and been reaped, so that none outlives the
// program. Children get `grace` to end by themselves (the engine's processes finish their writes when
// their views and contexts are released); those still running then are killed.
void end_child_processes(std::chrono::milliseconds grace) noexcept;

} // namespace tressival::shell::linux_backend
