// The shell's system services on Linux.
#include "shell/platform.hpp"

#include "runtime/os.hpp"

#include <fstream>
#include <iterator>
#include <sys/syscall.h>
#include <unistd.h>

namespace tressival::shell::platform {

void fill_random(std::span<std::byte> out) {
    runtime::os::fill_random(out);
}

bool on_main_thread() {
    // On Linux the main thread's thread id equals the process id, so this is true only on the
    // process's first thread.
    return ::syscall(SYS_gettid) == ::getpid();
}

std::vector<std::string> command_line() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    // The file holds each argument followed by a NUL byte, so "app\0-v\0" splits into {"app",
    // "-v"}.
    const std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find('\0', start);
        // A final argument without a trailing NUL still runs to the end.
        if (end == std::string::npos) {
            end = all.size();
        }
        arguments.emplace_back(all, start, end - start);
        start = end + 1;
    }
    return arguments;
}

} // namespace tressival::shell::platform
