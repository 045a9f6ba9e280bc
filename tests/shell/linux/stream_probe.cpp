// Preloaded into the program by the process-life tests: records what the program writes to its
// standard error descriptor through write(), with each write's result, and where descriptors 0, 1 and
// 2 lead when the process ends, into the file named by TRUSS_STREAM_PROBE. Only system calls are used
// for the record, so it is kept however the program ends and whatever its standard streams are.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The engine's processes inherit the environment: they are not ours to record.
__attribute__((constructor)) void keep_to_this_process() {
    unsetenv("LD_PRELOAD");
}

void record(const char* text, size_t size) {
    const char* path = getenv("TRUSS_STREAM_PROBE");
    if (path == nullptr) {
        return;
    }
    const int saved = errno;
    const int fd = static_cast<int>(
        syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
    if (fd >= 0) {
        syscall(SYS_write, fd, text, size);
        syscall(SYS_close, fd);
    }
    errno = saved;
}

// "fd <n> <target>\n" for descriptors 0 to 2, then "exit <code>\n" (-1: through exit(), code unknown).
void record_end(int code) {
    for (int fd = 0; fd <= 2; ++fd) {
        char link[32];
        char target[256];
        snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        auto size = static_cast<ssize_t>(syscall(SYS_readlinkat, AT_FDCWD, link, target, sizeof target - 1));
        if (size < 0) {
            strcpy(target, "closed");
            size = static_cast<ssize_t>(strlen(target));
        }
        target[size] = '\0';
        char line[320];
        const int length = snprintf(line, sizeof line, "fd %d %s\n", fd, target);
        record(line, static_cast<size_t>(length));
    }
    char line[32];
    const int length = snprintf(line, sizeof line, "exit %d\n", code);
    record(line, static_cast<size_t>(length));
}

__attribute__((destructor)) void at_exit() {
    record_end(-1);
}

} // namespace

// "write <result> <errno> <size>\n" and the bytes, for every write to descriptor 2.
extern "C" ssize_t write(int fd, const void* data, size_t size) {
    const ssize_t written = static_cast<ssize_t>(syscall(SYS_write, fd, data, size));
    if (fd == 2) {
        const int error = written < 0 ? errno : 0;
        char head[96];
        const int length = snprintf(head, sizeof head, "write %zd %d %zu\n", written, error, size);
        record(head, static_cast<size_t>(length));
        record(static_cast<const char*>(data), size);
        record("\n", 1);
        errno = error != 0 ? error : errno;
    }
    return written;
}

extern "C" void _exit(int code) noexcept {
    record_end(code);
    syscall(SYS_exit_group, code);
    __builtin_unreachable();
}

extern "C" void _Exit(int code) noexcept {
    _exit(code);
}
