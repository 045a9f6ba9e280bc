// The least a program on the same libraries can do: it loads them as the program does and, at the
// start of main, reports the clock and its resident memory.
#include "probe_report.hpp"

int main() {
    tressival::bench::report_clock_and_resident_memory();
    return 0;
}
