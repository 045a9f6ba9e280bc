#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

// The few system services the platform-neutral shell needs; each backend defines them.
namespace tressival::shell::platform {

// Fills the buffer from the system's random source. Does not return on failure: without it the bridge
// would have no key worth the name.
void fill_random(std::span<std::byte> out);

// True on the thread that started the process.
bool on_main_thread();

// The process's command-line arguments as the system recorded them.
std::vector<std::string> command_line();

} // namespace tressival::shell::platform
