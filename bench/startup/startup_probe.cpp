// The program's start up to the hand-over to the shell, for measuring: at the hand-over it writes the
// monotonic clock's reading in nanoseconds to its standard output and leaves at once. Everything before
// is the program's own start: the same libraries loaded, the same builder, thread and context.
#include "runtime/runtime_start.hpp"
#include "startup/start.hpp"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace {

void report_and_leave(tressival::shell::AppBuilder, tressival::ApplicationContext) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%lld\n",
                                     static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    (void)::write(STDOUT_FILENO, text, static_cast<std::size_t>(length));
    std::_Exit(0);
}

void probe_main() {
    tressival::startup::start_program(report_and_leave);
}

} // namespace

int main() {
    return tressival::runtime::runtime_start(probe_main);
}
