// The program's first stage, which is what gets started: it holds the quit signals (SIGINT, SIGTERM)
// and replaces itself with the program proper, which lives under the same name in the program's private
// folder, found from this file's folder by the one relative path the build gives.
//
// Why: the program proper links the toolkit and the browser engine, and mapping and relocating their
// libraries takes the system a good part of a second on a busy machine, before any code of ours runs.
// A quit signal in that time would end the process with the system's default. A blocked signal stays
// blocked, and pending, across exec; the program proper takes it on its quit road as soon as it runs
// (prepare_process). This stage links nothing but the C library, so it holds the signals within
// microseconds of the exec.
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int startup_failure_exit_code = 101;

void say(const char* text) {
    (void)!::write(STDERR_FILENO, text, std::strlen(text));
}

} // namespace

int main(int /*argc*/, char** argv) {
    sigset_t quit;
    sigemptyset(&quit);
    sigaddset(&quit, SIGINT);
    sigaddset(&quit, SIGTERM);
    sigprocmask(SIG_BLOCK, &quit, nullptr);

    // Our own file as the kernel knows it, links resolved: not the caller's idea of our name.
    char self[PATH_MAX];
    const ssize_t size = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (size <= 0) {
        say("cannot find the program: /proc/self/exe cannot be read\n");
        return startup_failure_exit_code;
    }
    self[size] = '\0';
    const char* slash = std::strrchr(self, '/');
    const char* name = slash != nullptr ? slash + 1 : self;
    const std::size_t folder_size = static_cast<std::size_t>(name - self);
    constexpr char subfolder[] = TRESSIVAL_PROGRAM_RELATIVE_DIR "/";
    char proper[PATH_MAX];
    if (folder_size + sizeof subfolder - 1 + std::strlen(name) + 1 > sizeof proper) {
        say("cannot find the program: its path is too long\n");
        return startup_failure_exit_code;
    }
    std::memcpy(proper, self, folder_size);
    std::memcpy(proper + folder_size, subfolder, sizeof subfolder - 1);
    std::strcpy(proper + folder_size + sizeof subfolder - 1, name);

    ::execv(proper, argv); // the arguments and the environment as they came
    const int error = errno;
    say("cannot start ");
    say(proper);
    say(": ");
    say(std::strerror(error));
    say("\n");
    return startup_failure_exit_code;
}
