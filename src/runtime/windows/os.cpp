// The run time's operating-system services on Windows.
#include "runtime/os.hpp"

#include "runtime/standard_error.hpp"

#include <windows.h>

#include <bcrypt.h>
#include <malloc.h>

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

[[noreturn]] void random_source_failed() noexcept {
    (void)write_stderr("the system's random source failed\n");
    fail_fast();
}

} // namespace

void fill_random(std::span<std::byte> out) noexcept {
    static const ProcessPrngFunction process_prng = find_process_prng();
    auto* data = reinterpret_cast<PUCHAR>(out.data());
    std::size_t left = out.size();
    if (process_prng != nullptr) {
        if (process_prng(data, left) == FALSE) {
            random_source_failed();
        }
        return;
    }
    while (left != 0) {
        const ULONG chunk = left > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<ULONG>(left);
        if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, data, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
            random_source_failed();
        }
        data += chunk;
        left -= chunk;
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
