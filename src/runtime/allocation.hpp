#pragma once

#include <cstddef>

namespace tressival::runtime {

// Writes "memory allocation of <size> bytes failed" to the standard error stream and aborts the
// process at once: nothing is unwound or released, and no exit code of the program applies.
//
// Every allocation through the global operator new ends here when the system refuses the memory.
// Builds with the address sanitizer keep the sanitizer's own allocator, whose out-of-memory report
// takes this place there (see allocation.cpp).
[[noreturn]] void on_allocation_failure(std::size_t size, std::size_t alignment) noexcept;

namespace detail {
// Referenced by `runtime_start` so that every program using the run time links the global
// allocation functions defined next to it.
void link_allocation_functions() noexcept;
} // namespace detail

} // namespace tressival::runtime
