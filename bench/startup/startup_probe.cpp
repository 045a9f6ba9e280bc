// The program's start up to the hand-over to the shell, for measuring: at the hand-over it reports the
// clock and its resident memory and leaves at once. Everything before is the program's own start: the
// same libraries loaded, the same builder, thread and context.
#include "probe_report.hpp"
#include "runtime/runtime_start.hpp"
#include "startup/start.hpp"

#include <cstdlib>

namespace {

void report_and_leave(tressival::shell::AppBuilder, tressival::ApplicationContext) {
    tressival::bench::report_clock_and_resident_memory();
    std::_Exit(0);
}

void probe_main() {
    tressival::startup::start_program(report_and_leave);
}

} // namespace

int main() {
    return tressival::runtime::runtime_start(probe_main);
}
