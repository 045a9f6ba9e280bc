// The shell's system services on Windows.
#include "shell/platform.hpp"

#include "runtime/standard_error.hpp"

#include "shell/windows/com.hpp"
#include "shell/windows/win32_support.hpp"

#include <climits>
#include <cstdio>
#include <cstdlib>

#include <bcrypt.h>
#include <shellapi.h>

namespace tressival::shell {
namespace {

// Recorded by the static initialisers, which run on the thread that starts the process.
const DWORD main_thread_id = GetCurrentThreadId();

[[noreturn]] void random_source_failed() {
    std::fputs("truss: the system's random source failed\n", stderr);
    std::abort();
}

} // namespace

namespace platform {

void fill_random(std::span<std::byte> out) {
    // The system's own generator where it has one to ask directly, else the preferred one of BCrypt.
    using ProcessPrngFn = BOOL(WINAPI*)(PBYTE, SIZE_T);
    static const auto process_prng =
        windows_backend::system_function_as<ProcessPrngFn>(L"bcryptprimitives.dll", "ProcessPrng");
    if (process_prng != nullptr) {
        if (!process_prng(reinterpret_cast<PBYTE>(out.data()), out.size())) {
            random_source_failed();
        }
        return;
    }
    std::size_t filled = 0;
    while (filled < out.size()) {
        const auto part = static_cast<ULONG>(std::min<std::size_t>(out.size() - filled, ULONG_MAX));
        if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(out.data() + filled), part,
                                            BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
            random_source_failed();
        }
        filled += part;
    }
}

bool on_main_thread() {
    return GetCurrentThreadId() == main_thread_id;
}

std::vector<std::string> command_line() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> out;
    if (arguments == nullptr) {
        return out;
    }
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        out.push_back(windows_backend::narrow(arguments[i]));
    }
    LocalFree(arguments);
    return out;
}

void write_error_stream(std::string_view text) {
    // A stream that is missing or whose reader has gone drops the text; nothing else can be done.
    (void)runtime::write_stderr(text);
}

} // namespace platform
} // namespace tressival::shell
