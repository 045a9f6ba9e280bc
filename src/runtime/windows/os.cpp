// The run time's operating-system services on Windows.
#include "runtime/os.hpp"

#include "runtime/standard_error.hpp"

// <windows.h> comes first: the other system headers build on its types.
// clang-format off
#include <windows.h>
#include <bcrypt.h>
#include <malloc.h>
// clang-format on

#include <cerrno>

namespace tressival::runtime::os {
namespace {

// The process-wide random generator of Windows 10 and later. It is not in every system's export
// tables (nor in Wine's), so it is looked up once, in the system's own folder only.
using ProcessPrngFunction = BOOL(WINAPI*)(PBYTE data, SIZE_T size);

ProcessPrngFunction find_process_prng() noexcept {
    HMODULE module = ::LoadLibraryExW(L"bcryptprimitives.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<ProcessPrngFunction>(
        reinterpret_cast<void*>(::GetProcAddress(module, "ProcessPrng")));
}

} // namespace

long read_random(void* buffer, std::size_t length) noexcept {
    static const ProcessPrngFunction process_prng = find_process_prng();
    // One call reads at most what a long can count; the caller asks again for the rest.
    const std::size_t chunk = length > 0x7FFFFFFF ? 0x7FFFFFFF : length;
    auto* data = static_cast<PUCHAR>(buffer);
    const bool read = process_prng != nullptr
                          ? process_prng(data, chunk) != FALSE
                          : BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, data, static_cast<ULONG>(chunk),
                                                             BCRYPT_USE_SYSTEM_PREFERRED_RNG));
    if (!read) {
        errno = EIO;
        return -1;
    }
    return static_cast<long>(chunk);
}

void fill_random(std::span<std::byte> out) noexcept {
    std::size_t filled = 0;
    while (filled < out.size()) {
        const long got = read_random(out.data() + filled, out.size() - filled);
        if (got < 0) {
            (void)write_stderr("the system's random source failed\n");
            fail_fast();
        }
        filled += static_cast<std::size_t>(got);
    }
}

void fail_fast() noexcept {
    // What __fastfail(FAST_FAIL_FATAL_APP_EXIT) compiles to: the kernel ends the process with
    // STATUS_STACK_BUFFER_OVERRUN (0xC0000409), running no handler of the process's own.
    asm volatile("int $0x29" : : "c"(FAST_FAIL_FATAL_APP_EXIT) : "memory");
    __builtin_unreachable();
}

void* allocate_aligned(std::size_t size, std::size_t alignment) noexcept {
    return ::_aligned_malloc(size == 0 ? 1 : size, alignment);
}

void free_aligned(void* block) noexcept {
    ::_aligned_free(block);
}

} // namespace tressival::runtime::os
