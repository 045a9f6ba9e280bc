#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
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

// Writes all of `text` to the standard error stream, waiting while the stream is full. A stream that
// is closed or broken takes nothing and neither raises a signal nor reports anything; for that, the
// calling thread stops taking the broken-pipe signal for good, so call it only on a thread of its own.
void write_error_stream(std::string_view text);

} // namespace tressival::shell::platform
