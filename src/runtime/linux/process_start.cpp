// Process start on POSIX systems: standard descriptors, SIGPIPE and the quit signals.
#include "runtime/process_start.hpp"

#include "runtime/linux/quit_signals.hpp"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <initializer_list>
#include <sys/eventfd.h>
#include <unistd.h>

namespace tressival::runtime {
namespace {

// Counts the quit signals that have arrived and not been taken. Written by the signal handler only.
int quit_counter = -1;

extern "C" void on_quit_signal(int) {
    const int saved = errno;
    const std::uint64_t one = 1;
    // Cannot block: the counter only saturates after 2^64 - 2 signals that nobody took.
    (void)!::write(quit_counter, &one, sizeof one);
    errno = saved;
}

void make_standard_descriptors_valid() noexcept {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // The lower descriptors are valid by now, so this one is the lowest free one.
        const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened < 0) {
            return; // no /dev/null: the stream stays missing, and writes to it are dropped
        }
        if (opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

void hold_quit_signals() noexcept {
    quit_counter = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (quit_counter < 0) {
        return; // the signals keep their default: each still ends the process, if less politely
    }
    struct sigaction action = {};
    action.sa_handler = &on_quit_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigset_t quit;
    sigemptyset(&quit);
    for (const int number : {SIGINT, SIGTERM}) {
        sigaddset(&quit, number);
        struct sigaction previous = {};
        ::sigaction(number, nullptr, &previous);
        // A signal the starter chose to ignore (a background job's SIGINT, say) stays ignored.
        if (previous.sa_handler != SIG_IGN) {
            ::sigaction(number, &action, nullptr);
        }
    }
    // The first stage blocked them while the system loaded this program; one that came meanwhile is
    // delivered now, to the handler. Unblocked, they are not blocked for the threads and processes
    // that this one starts either.
    ::sigprocmask(SIG_UNBLOCK, &quit, nullptr);
}

} // namespace

void prepare_process() noexcept {
    static bool prepared = false;
    if (prepared) {
        return;
    }
    prepared = true;
    make_standard_descriptors_valid();
    ::signal(SIGPIPE, SIG_IGN);
    hold_quit_signals();
}

namespace quit_signals {

int descriptor() noexcept {
    return quit_counter;
}

bool take() noexcept {
    if (quit_counter < 0) {
        return false;
    }
    std::uint64_t count = 0;
    for (;;) {
        if (::read(quit_counter, &count, sizeof count) == static_cast<ssize_t>(sizeof count)) {
            return count > 0;
        }
        if (errno != EINTR) {
            return false; // EAGAIN: none arrived
        }
    }
}

} // namespace quit_signals
} // namespace tressival::runtime
