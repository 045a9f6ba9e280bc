#include "shell/linux/child_processes.hpp"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

namespace tressival::shell::linux_backend {
namespace {

using Clock = std::chrono::steady_clock;

// The toolkit reaps the children it watches, on its own thread, and warns when one was reaped behind
// its back. A child that has ended is left to it for this long before it is reaped here.
constexpr auto reap_delay = std::chrono::milliseconds(50);
constexpr auto after_kill = std::chrono::seconds(2);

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

// The parent's pid from /proc/<pid>/stat, whose second field (the command name, in parentheses) may
// itself hold spaces and parentheses.
pid_t parent_of(pid_t pid) noexcept {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    char buffer[512];
    const ssize_t size = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (size <= 0) {
        return 0;
    }
    const std::string_view stat(buffer, static_cast<std::size_t>(size));
    const std::size_t close_paren = stat.rfind(')');
    // ") S 1234 ...": the state, then the parent.
    if (close_paren == std::string_view::npos || close_paren + 4 >= stat.size()) {
        return 0;
    }
    const std::string_view rest = stat.substr(close_paren + 4);
    pid_t parent = 0;
    std::from_chars(rest.data(), rest.data() + rest.size(), parent);
    return parent;
}

// Kills every child that is still running. Only direct children: the grandchildren are theirs to end.
void kill_children() noexcept {
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) {
        return;
    }
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(proc)) {
        pid_t pid = 0;
        const char* name = entry->d_name;
        const auto [end, error] = std::from_chars(name, name + std::strlen(name), pid);
        if (error == std::errc() && *end == '\0' && pid > 0 && parent_of(pid) == self) {
            ::kill(pid, SIGKILL);
        }
    }
    ::closedir(proc);
}

void pause_briefly() noexcept {
    const timespec interval{0, 1'000'000};
    ::nanosleep(&interval, nullptr);
}

} // namespace

void end_child_processes(std::chrono::milliseconds grace) noexcept {
    auto deadline = Clock::now() + grace;
    bool killed = false;
    pid_t ended = 0;
    Clock::time_point ended_seen;
    for (;;) {
        const Children children = look();
        if (!children.any) {
            return;
        }
        const auto now = Clock::now();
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
        if (now >= deadline) {
            if (killed) {
                return; // a child that even SIGKILL does not end (stuck in the kernel) is the system's
            }
            kill_children();
            killed = true;
            deadline = now + after_kill;
        }
        pause_briefly();
    }
}

} // namespace tressival::shell::linux_backend
