/*
 * Tests run_process through /bin/sh scripts: a hung child must be killed at its timeout with the
 * output it wrote kept, and a child that exits in time must report its exit code and both streams.
 */
#include "runtime/process_runner.hpp"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>

namespace tressival::testing {
namespace {

using namespace std::chrono_literals;

ProcessLaunch shell(const char* script, std::chrono::milliseconds timeout) {
    ProcessLaunch launch;
    launch.program = "/bin/sh";
    launch.arguments = {"-c", script};
    launch.timeout = timeout;
    return launch;
}

TEST(ProcessRunner, AHungChildIsKilledAndReported) {
    struct Case {
        const char* label;
        const char* script;
    };
    // In the last case both streams end early, so the timeout is caught by the wait loop rather
    // than by drain.
    const Case cases[] = {
        {"hangs holding its streams", "echo started; exec sleep 600"},
        // The processes it started hold the streams too; the kill reaches them.
        {"hangs with a child of its own", "echo started; sleep 600 & sleep 600"},
        {"closed its streams first", "echo started; exec >&- 2>&-; exec sleep 600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each script must print "started" before the 300 ms deadline, since output gathered
        // before the kill is kept.
        const ProcessOutcome outcome = run_process(shell(c.script, 300ms));
        EXPECT_TRUE(outcome.timed_out);
        EXPECT_EQ(outcome.signal, SIGKILL);
        EXPECT_FALSE(outcome.exit_code.has_value());
        EXPECT_EQ(outcome.standard_output, "started\n");
    }
}

TEST(ProcessRunner, AChildThatEndsInTimeIsNotReported) {
    const ProcessOutcome outcome = run_process(shell("echo done; echo said >&2; exit 3", 60s));
    EXPECT_FALSE(outcome.timed_out);
    EXPECT_EQ(outcome.exit_code, 3);
    EXPECT_EQ(outcome.standard_output, "done\n");
    EXPECT_EQ(outcome.standard_error, "said\n");
}

} // namespace
} // namespace tressival::testing
