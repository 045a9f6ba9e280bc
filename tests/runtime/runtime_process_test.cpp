#include "runtime/process_runner.hpp"

#include <csignal>
#include <gtest/gtest.h>

namespace tressival::testing {
namespace {

ProcessLaunch probe(const char* mode) {
    ProcessLaunch launch;
    launch.program = TRESSIVAL_RUNTIME_PROBE;
    launch.arguments = {mode};
    return launch;
}

TEST(RuntimeProcess, AllocationFailureReportsTheSizeAndAborts) {
    const ProcessOutcome outcome = run_process(probe("allocate"));
    EXPECT_EQ(outcome.standard_error, "memory allocation of 4611686018427387904 bytes failed\n");
    EXPECT_EQ(outcome.signal, SIGABRT);
}

TEST(RuntimeProcess, StackOverflowIsReportedForTheOverflowingThread) {
    struct Case {
        const char* mode;
        const char* report; // nullptr: no overflow report at all
    };
    const Case cases[] = {
        {"overflow-thread", "\nthread 'stack overflow probe' has overflowed its stack\n"},
        {"overflow-main", "\nthread 'main' has overflowed its stack\n"},
        // Frames of 256 KiB step over a guard page at once, unless every page is touched on the way.
        {"overflow-thread-large", "\nthread 'stack overflow probe' has overflowed its stack\n"},
        {"overflow-main-large", "\nthread 'main' has overflowed its stack\n"},
        // Any other fault keeps its own ending and is not mistaken for an overflow.
        {"null-access", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const ProcessOutcome outcome = run_process(probe(c.mode));
        EXPECT_EQ(outcome.signal, SIGSEGV);
        if (c.report != nullptr) {
            EXPECT_EQ(outcome.standard_error,
                      std::string(c.report) + "fatal run-time error: stack overflow\n");
        } else {
            EXPECT_EQ(outcome.standard_error, "");
        }
    }
}

} // namespace
} // namespace tressival::testing
