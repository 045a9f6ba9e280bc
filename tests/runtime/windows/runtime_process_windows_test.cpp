// Endings only a whole process shows, on Windows: the allocation failure through the system's
// fail-fast, and the stack-overflow report before the system's own ending.
#include "runtime/windows/child_process.hpp"

#include <gtest/gtest.h>

namespace tressival::testing {
namespace {

constexpr unsigned long status_stack_buffer_overrun = 0xC0000409; // the fail-fast status
constexpr unsigned long status_stack_overflow = 0xC00000FD;
constexpr unsigned long status_access_violation = 0xC0000005;

TEST(WindowsRuntimeProcess, AllocationFailureReportsTheSizeAndFailsFast) {
    const ChildOutcome outcome = run_child(TRESSIVAL_RUNTIME_PROBE, {"allocate"});
    EXPECT_EQ(outcome.standard_error, "memory allocation of 4611686018427387904 bytes failed\n");
    EXPECT_EQ(outcome.exit_code, status_stack_buffer_overrun);
    // Without a standard error stream the ending is the same.
    EXPECT_EQ(run_child(TRESSIVAL_RUNTIME_PROBE, {"allocate"}, false).exit_code, status_stack_buffer_overrun);
}

TEST(WindowsRuntimeProcess, StackOverflowIsReportedForTheOverflowingThread) {
    struct Case {
        const char* mode;
        const char* report; // nullptr: no overflow report at all
        unsigned long status;
    };
    const Case cases[] = {
        {"overflow-thread", "\nthread 'stack overflow probe' has overflowed its stack\n", status_stack_overflow},
        {"overflow-main", "\nthread 'main' has overflowed its stack\n", status_stack_overflow},
        // Any other fault keeps its own ending and is not mistaken for an overflow.
        {"null-access", nullptr, status_access_violation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const ChildOutcome outcome = run_child(TRESSIVAL_RUNTIME_PROBE, {c.mode});
        EXPECT_EQ(outcome.exit_code, c.status);
        if (c.report != nullptr) {
            EXPECT_EQ(outcome.standard_error, std::string(c.report) + "fatal run-time error: stack overflow\n");
        } else {
            EXPECT_EQ(outcome.standard_error, "");
        }
    }
}

} // namespace
} // namespace tressival::testing
