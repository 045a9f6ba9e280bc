// The least a program on the same libraries can do: it loads them as the program does and, at the
// start of main, writes the monotonic clock's reading in nanoseconds to its standard output.
#include <cstdio>
#include <ctime>
#include <unistd.h>

int main() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%lld\n",
                                     static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    (void)::write(STDOUT_FILENO, text, static_cast<std::size_t>(length));
    return 0;
}
