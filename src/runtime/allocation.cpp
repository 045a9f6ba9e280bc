#include "runtime/allocation.hpp"

#include "runtime/os.hpp"
#include "runtime/standard_error.hpp"

#include <cstdlib>
#include <new>
#include <string_view>

namespace tressival::runtime {

[[noreturn]] void on_allocation_failure(std::size_t size, std::size_t /*alignment*/) noexcept {
    // No allocation from here on: the message is put together in a buffer on the stack.
    static constexpr char prefix[] = "memory allocation of ";
    static constexpr char suffix[] = " bytes failed\n";
    char buffer[sizeof prefix + 20 + sizeof suffix];
    std::size_t length = 0;
    for (char c : std::string_view(prefix)) {
        buffer[length++] = c;
    }
    char digits[20];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + size % 10);
        size /= 10;
    } while (size != 0);
    while (count != 0) {
        buffer[length++] = digits[--count];
    }
    for (char c : std::string_view(suffix)) {
        buffer[length++] = c;
    }
    (void)write_stderr(std::string_view(buffer, length));
    os::fail_fast();
}

namespace detail {
void link_allocation_functions() noexcept {}
} // namespace detail

} // namespace tressival::runtime

// The global allocation functions. Only the throwing forms report and abort; the nothrow forms keep
// their contract and hand a null pointer to callers that check for it.
//
// The address sanitizer brings allocation functions of its own, which track every block and find
// mismatched new and delete; replacing them would blind it. Its own out-of-memory report takes the
// place of ours in those builds.
#if !defined(__SANITIZE_ADDRESS__)

namespace {

void* allocate(std::size_t size) noexcept {
    return std::malloc(size == 0 ? 1 : size);
}

void* allocate_aligned(std::size_t size, std::align_val_t alignment) noexcept {
    return tressival::runtime::os::allocate_aligned(size, static_cast<std::size_t>(alignment));
}

// Over-aligned blocks come from the system's aligned allocator, which alone may release them.
void free_aligned(void* block) noexcept {
    tressival::runtime::os::free_aligned(block);
}

void* allocate_or_abort(std::size_t size) noexcept {
    if (void* block = allocate(size)) {
        return block;
    }
    tressival::runtime::on_allocation_failure(size, alignof(std::max_align_t));
}

void* allocate_aligned_or_abort(std::size_t size, std::align_val_t alignment) noexcept {
    if (void* block = allocate_aligned(size, alignment)) {
        return block;
    }
    tressival::runtime::on_allocation_failure(size, static_cast<std::size_t>(alignment));
}

} // namespace

void* operator new(std::size_t size) {
    return allocate_or_abort(size);
}
void* operator new[](std::size_t size) {
    return allocate_or_abort(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocate_aligned_or_abort(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocate_aligned_or_abort(size, alignment);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate_aligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate_aligned(size, alignment);
}

void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
    free_aligned(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    free_aligned(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    free_aligned(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
    free_aligned(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    free_aligned(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    free_aligned(block);
}

#endif
