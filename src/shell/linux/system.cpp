// The shell's system services on Linux.
#include "shell/platform.hpp"

#include "runtime/os.hpp"

#include <cerrno>
#include <csignal>
#include <fstream>
#include <iterator>
#include <pthread.h>
#include <sys/select.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tressival::shell::platform {

void fill_random(std::span<std::byte> out) {
    runtime::os::fill_random(out);
}

bool on_main_thread() {
    return ::syscall(SYS_gettid) == ::getpid();
}

std::vector<std::string> command_line() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find('\0', start);
        if (end == std::string::npos) {
            end = all.size();
        }
        arguments.emplace_back(all, start, end - start);
        start = end + 1;
    }
    return arguments;
}

void write_error_stream(std::string_view text) {
    // A reader that went away must not end the process: SIGPIPE stays blocked on this thread, where a
    // write to a broken pipe leaves it pending for good instead of delivering it.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
    while (!text.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && errno == EAGAIN) {
            // A stream someone else made non-blocking: wait for room rather than lose the line.
            fd_set out;
            FD_ZERO(&out);
            FD_SET(STDERR_FILENO, &out);
            ::select(STDERR_FILENO + 1, nullptr, &out, nullptr, nullptr);
            continue;
        }
        if (written <= 0) {
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace tressival::shell::platform
