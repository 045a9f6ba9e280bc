#include "shell/linux/child_processes.hpp"

#include <cerrno>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>

namespace tressival::shell::linux_backend {
namespace {

using Clock = std::chrono::steady_clock;

// The toolkit reaps the children it watches, on its own thread, and warns when one was reaped behind
// its back. A child that has ended is left to it for this long before it is reaped here.
constexpr auto reap_delay = std::chrono::milliseconds(200);

// What the system says of our children now: whether any is left, and one that has ended but has not
// been reaped (0 if none), without reaping it.
struct Children {
    bool any = false;
    pid_t ended = 0;
};

Children look() noexcept {
    for (;;) {
        siginfo_t info{};
        if (::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0) {
            return {true, info.si_pid};
        }
        if (errno != EINTR) {
            return {}; // ECHILD: no child at all
        }
    }
}

void pause_briefly() noexcept {
    const timespec interval{0, 1'000'000};
    ::nanosleep(&interval, nullptr);
}

} // namespace

void end_child_processes(std::chrono::milliseconds grace, const std::function<void()>& meanwhile) {
    const auto deadline = Clock::now() + grace;
    pid_t ended = 0;
    Clock::time_point ended_seen;
    for (;;) {
        const Children children = look();
        const auto now = Clock::now();
        if (!children.any || now >= deadline) {
            return;
        }
        if (children.ended != 0) {
            if (children.ended != ended) {
                ended = children.ended;
                ended_seen = now;
            } else if (now - ended_seen >= reap_delay) {
                ::waitpid(ended, nullptr, WNOHANG);
                ended = 0;
                continue;
            }
        }
        meanwhile();
        pause_briefly();
    }
}

} // namespace tressival::shell::linux_backend
