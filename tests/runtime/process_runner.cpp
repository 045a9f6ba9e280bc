/*
 * Runs a program as a child process with both output streams captured, a timeout and resource
 * limits, and reports how it ended. run_process builds argv and envp before forking and connects
 * the child's standard output and error to close-on-exec pipes. drain then reads both pipes with
 * poll until they end or the deadline passes. After that, a waitpid loop looks for the child's
 * end. If the deadline is reached on either path, the whole process group is killed with SIGKILL
 * and the outcome is marked timed out, and the exit code or signal is then taken from the wait
 * status.
 */
#include "runtime/process_runner.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tressival::testing {
namespace {

bool is_unset(const std::vector<std::string>& names, const char* entry) {
    for (const std::string& name : names) {
        // Matches only the exact name before '=': the name PATH matches "PATH=/bin" but not
        // "PATHEXT=x", because the byte right after the prefix must be '='.
        if (std::strncmp(entry, name.c_str(), name.size()) == 0 && entry[name.size()] == '=') {
            return true;
        }
    }
    return false;
}

// Reads both streams until both end; false when the deadline came first (both are closed then).
bool drain(int error_fd, int output_fd, std::string& error, std::string& output,
           std::chrono::steady_clock::time_point deadline) {
    pollfd fds[2] = {{error_fd, POLLIN, 0}, {output_fd, POLLIN, 0}};
    std::string* sinks[2] = {&error, &output};
    int open = 2;
    while (open > 0) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // A deadline already past gives ready 0 without calling poll, so it takes the timeout
        // path. The wait is capped at 2^30 ms so that the cast to int cannot overflow.
        const int ready = left.count() <= 0
                              ? 0
                              : ::poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 1 << 30)));
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::runtime_error("poll failed");
        }
        if (ready == 0) {
            for (pollfd& fd : fds) {
                if (fd.fd >= 0) {
                    ::close(fd.fd);
                }
            }
            return false;
        }
        for (int i = 0; i < 2; ++i) {
            // revents also reports POLLHUP or POLLERR. The read then returns 0 or fails, and
            // either way that descriptor is closed.
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                // poll ignores a negative descriptor, so this entry drops out of later rounds, and
                // the loop ends once both entries are closed.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    return true;
}

} // namespace

ProcessOutcome run_process(const ProcessLaunch& launch) {
    // Everything the child needs is made before the fork: after it only system calls are safe.
    std::vector<std::string> storage{launch.program};
    storage.insert(storage.end(), launch.arguments.begin(), launch.arguments.end());
    std::vector<char*> argv;
    for (std::string& text : storage) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);
    // A mutable copy, because envp needs char* and launch is const. The copy lives until
    // run_process returns, so its pointers stay valid through execve.
    std::vector<std::string> environment_storage = launch.set_environment;
    std::vector<char*> envp;
    // Entries from set_environment are appended after the inherited ones and are never filtered. A
    // name that is set without also being unset therefore appears twice.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!is_unset(launch.unset_environment, *entry)) {
            envp.push_back(*entry);
        }
    }
    for (std::string& entry : environment_storage) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    int error_pipe[2];
    int output_pipe[2];
    // O_CLOEXEC keeps every pipe end out of the executed program. Only the dup2 copies on
    // descriptors 1 and 2 survive execve.
    if (::pipe2(error_pipe, O_CLOEXEC) != 0 || ::pipe2(output_pipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t child = ::fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    // The child gets a process group of its own, so that kill(-child) reaches its descendants,
    // along with no core files and the optional address-space cap. Exit status 127 reports a
    // failed execve.
    if (child == 0) {
        ::setpgid(0, 0);
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        if (launch.address_space_limit) {
            const rlimit limit{*launch.address_space_limit, *launch.address_space_limit};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        ::dup2(output_pipe[1], STDOUT_FILENO);
        // With descriptor 2 closed, the error pipe's write end still closes at exec, so the parent
        // sees that stream end at once.
        if (launch.without_standard_error) {
            ::close(STDERR_FILENO);
        } else {
            ::dup2(error_pipe[1], STDERR_FILENO);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(error_pipe[1]);
    ::close(output_pipe[1]);
    // Set in the parent as well, so that the group exists before any kill whoever runs first.
    ::setpgid(child, child);
    ProcessOutcome outcome;
    const auto kill_for_timeout = [&] {
        outcome.timed_out = true;
        ::kill(-child, SIGKILL);
        std::fprintf(stderr, "%s ran past its timeout of %lld ms and was killed\n", launch.program.c_str(),
                     static_cast<long long>(launch.timeout.count()));
    };
    // drain and the wait loop share this one deadline.
    const auto deadline = std::chrono::steady_clock::now() + launch.timeout;
    if (!drain(error_pipe[0], output_pipe[0], outcome.standard_error, outcome.standard_output, deadline)) {
        kill_for_timeout();
    }
    // Streams that end before the child does (it closed them) leave the timeout to the wait.
    int status = 0;
    for (;;) {
        // Before a timeout the wait does not block, so the deadline is checked every 10 ms. After
        // the kill it blocks until the child is reaped. For example, a child that closes its
        // streams and then sleeps makes drain return true at once, and this loop kills it at the
        // deadline.
        const pid_t ended = ::waitpid(child, &status, outcome.timed_out ? 0 : WNOHANG);
        if (ended == child) {
            break;
        }
        if (ended < 0 && errno != EINTR) {
            throw std::runtime_error("waitpid failed");
        }
        if (ended == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                kill_for_timeout();
            } else {
                ::usleep(10000);
            }
        }
    }
    // A killed child ends by SIGKILL, so signal is set and exit_code stays empty.
    if (WIFEXITED(status)) {
        outcome.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        outcome.signal = WTERMSIG(status);
    }
    return outcome;
}

} // namespace tressival::testing
