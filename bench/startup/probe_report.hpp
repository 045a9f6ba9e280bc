#pragma once

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace tressival::bench {

// Writes "<monotonic clock in nanoseconds> <resident bytes>\n" to standard output, for the harness that
// started the process. Allocates nothing.
inline void report_clock_and_resident_memory() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    long long resident_pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        long long size_pages = 0;
        if (std::fscanf(statm, "%lld %lld", &size_pages, &resident_pages) != 2) {
            resident_pages = 0;
        }
        std::fclose(statm);
    }
    char text[64];
    const int length = std::snprintf(text, sizeof text, "%lld %lld\n",
                                     static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
                                     resident_pages * ::sysconf(_SC_PAGESIZE));
    (void)::write(STDOUT_FILENO, text, static_cast<std::size_t>(length));
}

} // namespace tressival::bench
