// The run time's operating-system services on Linux.
#include "runtime/os.hpp"

#include "runtime/standard_error.hpp"

#include <cerrno>
#include <cstdlib>
#include <sys/random.h>

namespace tressival::runtime::os {

// Loops because getrandom may hand back fewer bytes than asked; any error but EINTR writes a
// message and aborts, so a caller never sees a partly filled buffer.
void fill_random(std::span<std::byte> out) noexcept {
    std::size_t filled = 0;
    while (filled < out.size()) {
        const ssize_t got = ::getrandom(out.data() + filled, out.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            (void)write_stderr("the system's random source failed\n");
            std::abort();
        }
        filled += static_cast<std::size_t>(got);
    }
}

void fail_fast() noexcept {
    std::abort();
}

void* allocate_aligned(std::size_t size, std::size_t alignment) noexcept {
    void* block = nullptr;
    // posix_memalign rejects alignments below sizeof(void*), so those are raised; a size of zero
    // asks for one byte, so null means refusal.
    if (::posix_memalign(&block, alignment < sizeof(void*) ? sizeof(void*) : alignment, size == 0 ? 1 : size) != 0) {
        return nullptr;
    }
    return block;
}

// Blocks from posix_memalign are released with plain free.
void free_aligned(void* block) noexcept {
    std::free(block);
}

} // namespace tressival::runtime::os
