#pragma once

#include <chrono>
#include <functional>

// The program's child processes (the engine's web and network processes and their helpers) at the
// program's end.
namespace tressival::shell::linux_backend {

// Returns once every child process of this one has ended and been reaped, or once `grace` is over,
// calling `meanwhile` between its looks. The engine's processes end by themselves once their views
// and contexts are released (the network process after it has written the profile), and a web process
// ended through the engine at once. None is killed here: the engine cannot bear a child that dies
// before it has reported itself, and one that is still there when the program has gone ends as soon
// as it sees its connection close.
void end_child_processes(std::chrono::milliseconds grace, const std::function<void()>& meanwhile);

} // namespace tressival::shell::linux_backend
