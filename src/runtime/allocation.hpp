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

// The C allocation functions for the libraries that take allocators of their own (the Brotli decoder,
// the URL parser). A block the system refuses ends the process through `on_allocation_failure`, as
// it does for operator new, instead of reaching the library as its own error (a corrupt asset, a URL
// that does not parse). A size of zero asks for one byte, so a null result always means refusal.
// Blocks are released with std::free.
void* allocate_or_abort(std::size_t size) noexcept;
void* allocate_zeroed_or_abort(std::size_t count, std::size_t size) noexcept;
void* reallocate_or_abort(void* block, std::size_t size) noexcept;

namespace detail {
// Referenced by `runtime_start` so that every program using the run time links the global
// allocation functions defined next to it.
void link_allocation_functions() noexcept;
} // namespace detail

} // namespace tressival::runtime
