#pragma once

#include <cstddef>
#include <span>

// The few operating-system services that the run time's platform-neutral code needs; each platform
// defines them in its own folder (linux/, windows/).
namespace tressival::runtime::os {

// Fills `out` from the system's random source. Does not return on failure: nothing that asks for
// random bytes (hash seeds, the bridge's key) can go on safely without them.
void fill_random(std::span<std::byte> out) noexcept;

// Ends the process at once through the system's fail-fast: nothing is unwound, released or flushed,
// and no handler of the program runs. The process shows the system's own status for it.
[[noreturn]] void fail_fast() noexcept;

// Memory for an over-aligned object, released only with `free_aligned`; null when refused.
// `alignment` is a power of two. A size of zero gives a block of its own all the same.
void* allocate_aligned(std::size_t size, std::size_t alignment) noexcept;
void free_aligned(void* block) noexcept;

// Gives the main thread its system name, where the system names it at all (see runtime_start).
void name_main_thread() noexcept;

} // namespace tressival::runtime::os
