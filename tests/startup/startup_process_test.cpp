#include "runtime/fatal_failure.hpp"
#include "runtime/process_runner.hpp"
#include "shell/app.hpp"
#include "startup/context_build_thread.hpp"

#include <csignal>
#include <cstdint>
#include <future>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace tressival::testing {
namespace {

// Starts `program` where no window can be shown: no display, and the toolkit held to X11 so that it
// cannot find a Wayland compositor by its default socket either.
ProcessLaunch without_display(const char* program) {
    ProcessLaunch launch;
    launch.program = program;
    launch.unset_environment = {"DISPLAY", "WAYLAND_DISPLAY", "GDK_BACKEND"};
    launch.set_environment = {"GDK_BACKEND=x11"};
    return launch;
}

// A build whose compiled-in start page does not parse: its context build always fails, so no run of
// it can reach the window shell. Nothing could be shown even if the start went further than it should;
// the exact standard error below shows that it does not.
ProcessLaunch bad_start_page_build() {
    return without_display(TRESSIVAL_BAD_START_PAGE_BUILD);
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++found;
    }
    return found;
}

TEST(StartupProcess, FailedContextBuildGivesTheThreadsReportThenTheFixedLine) {
    const ProcessOutcome outcome = run_process(bad_start_page_build());
    EXPECT_EQ(outcome.exit_code, startup::startup_failure_exit_code);

    const std::string& error = outcome.standard_error;
    const std::string report_start = "thread '" + std::string(startup::context_build_thread_name) +
                                     "' failed at src/context/application_context.cpp:";
    const std::string report_message = ":\n" + std::string(runtime::result_held_error_message) + ": ";
    // The thread's report (two lines), then the line from the main thread, and nothing else.
    EXPECT_EQ(error.rfind(report_start, 0), 0u) << error;
    EXPECT_EQ(count(error, report_message), 1u) << error;
    EXPECT_NE(error.find("not a url"), std::string::npos) << error;
    ASSERT_GE(error.size(), startup::context_failure_line.size());
    EXPECT_EQ(error.substr(error.size() - startup::context_failure_line.size()),
              startup::context_failure_line)
        << error;
    EXPECT_EQ(count(error, "\n"), 3u) << error;
}

TEST(StartupProcess, FailedContextBuildWithoutStandardErrorStillGives101) {
    ProcessLaunch launch = bad_start_page_build();
    launch.without_standard_error = true;
    const ProcessOutcome outcome = run_process(launch);
    EXPECT_EQ(outcome.exit_code, startup::startup_failure_exit_code);
    EXPECT_EQ(outcome.standard_output, "");
}

// The seeds of the context's hash maps cannot be drawn: a fatal failure of the context build like a
// parse failure, with the thread's report, the fixed line and exit code 101.
TEST(StartupProcess, FailedRandomSourceEndsTheContextBuildWithItsReportAnd101) {
    ProcessLaunch launch;
    launch.program = TRESSIVAL_CONTEXT_BUILD_PROBE;
    const ProcessOutcome outcome = run_process(launch);
    EXPECT_EQ(outcome.exit_code, startup::startup_failure_exit_code) << outcome.standard_error;
    EXPECT_EQ(outcome.standard_output, "");
    const std::string& error = outcome.standard_error;
    const std::string report_start = "thread '" + std::string(startup::context_build_thread_name) +
                                     "' failed at src/context/config/hash_seeds.cpp:";
    EXPECT_EQ(error.rfind(report_start, 0), 0u) << error;
    EXPECT_NE(error.find(":\ncannot draw hash seeds from the system's random source: "
                         "Input/output error (os error 5)\n"),
              std::string::npos)
        << error;
    ASSERT_GE(error.size(), startup::context_failure_line.size());
    EXPECT_EQ(error.substr(error.size() - startup::context_failure_line.size()),
              startup::context_failure_line)
        << error;
    EXPECT_EQ(count(error, "\n"), 3u) << error;
}

// The shipped program without a display: its context is built and handed over, and the shell's build
// step fails, which is a fatal failure of the main thread.
TEST(StartupProcess, FailedShellBuildStepIsAFatalFailureOfMain) {
    const ProcessOutcome outcome = run_process(without_display(TRESSIVAL_PROGRAM));
    EXPECT_EQ(outcome.exit_code, startup::startup_failure_exit_code);
    const std::string& error = outcome.standard_error;
    EXPECT_EQ(error.rfind("thread 'main' failed at src/startup/", 0), 0u) << error;
    EXPECT_NE(error.find(":\n" + std::string(shell::build_failure_message) + ": "), std::string::npos)
        << error;
    EXPECT_EQ(error.find(std::string(startup::context_build_thread_name)), std::string::npos) << error;
    EXPECT_EQ(error.find(startup::context_failure_line), std::string::npos) << error;
}

bool reached_the_context_thread(const ProcessOutcome& outcome) {
    return outcome.standard_error.find(std::string(startup::context_build_thread_name)) != std::string::npos;
}

// Runs of the failing build under a limit on its address space. The smallest limit under which the
// context-build thread gets as far as its report is found once, to the page (more room never lets a
// start end earlier); just below it the thread starts but its memory runs out, and half the thread's
// stack below it everything up to the thread still fits but its stack does not.
class AddressSpaceLimit : public ::testing::Test {
  protected:
    static constexpr rlim_t page = 4096;

    static void SetUpTestSuite() {
        rlim_t too_small = 0;
        rlim_t enough = rlim_t{1} << 36;
        ASSERT_TRUE(reached_the_context_thread(run_limited(enough)))
            << "the search's upper bound is too tight";
        while (enough - too_small > page) {
            // Seven limits between the bounds at a time, each tried by a run of its own.
            std::vector<rlim_t> limits;
            std::vector<std::future<bool>> reached;
            for (rlim_t part = 1; part < 8; ++part) {
                limits.push_back(too_small + (enough - too_small) / 8 * part);
                reached.push_back(std::async(std::launch::async, [limit = limits.back()] {
                    return reached_the_context_thread(run_limited(limit));
                }));
            }
            // The first limit that reached the thread bounds the search from above, the one before it
            // from below.
            std::size_t first = 0;
            while (first < limits.size() && !reached[first].get()) {
                ++first;
            }
            if (first > 0) {
                too_small = limits[first - 1];
            }
            if (first < limits.size()) {
                enough = limits[first];
            }
        }
        least_reaching_limit = enough;
    }

    static ProcessOutcome run_limited(rlim_t limit) {
        ProcessLaunch launch = bad_start_page_build();
        launch.address_space_limit = limit;
        return run_process(launch);
    }

    static inline rlim_t least_reaching_limit = 0;
};

TEST_F(AddressSpaceLimit, RefusedThreadEndsWithItsFailureAnd101) {
    const ProcessOutcome refused =
        run_limited(least_reaching_limit - startup::context_build_thread_stack_size / 2);
    EXPECT_EQ(refused.exit_code, startup::startup_failure_exit_code) << refused.standard_error;
    const std::string& error = refused.standard_error;
    EXPECT_EQ(error.rfind("thread 'main' failed at src/startup/", 0), 0u) << error;
    EXPECT_NE(error.find(":\n" + std::string(startup::thread_creation_failure_message) + ": "),
              std::string::npos)
        << error;
    EXPECT_NE(error.find("(os error "), std::string::npos) << error;
    EXPECT_FALSE(reached_the_context_thread(refused)) << error;
}

TEST_F(AddressSpaceLimit, AllocationFailureReportsTheSizeAndAborts) {
    // A page or a few short of the least limit, some allocation after the thread's start is refused.
    std::optional<ProcessOutcome> aborted;
    for (rlim_t pages = 1; pages <= 16 && !aborted; ++pages) {
        ProcessOutcome outcome = run_limited(least_reaching_limit - pages * page);
        if (outcome.signal == SIGABRT) {
            aborted = std::move(outcome);
        }
    }
    ASSERT_TRUE(aborted.has_value()) << "no limit just below the least one ended in an allocation failure";
    const std::string& error = aborted->standard_error;
    const std::string prefix = "memory allocation of ";
    const std::string suffix = " bytes failed\n";
    const std::string::size_type line = error.rfind(prefix);
    ASSERT_NE(line, std::string::npos) << error;
    ASSERT_GE(error.size(), line + prefix.size() + suffix.size()) << error;
    EXPECT_EQ(error.substr(error.size() - suffix.size()), suffix) << error;
    const std::string size =
        error.substr(line + prefix.size(), error.size() - suffix.size() - line - prefix.size());
    EXPECT_FALSE(size.empty()) << error;
    EXPECT_EQ(size.find_first_not_of("0123456789"), std::string::npos) << error;
    EXPECT_EQ(error.find(startup::context_failure_line), std::string::npos)
        << "the process went on: " << error;
}

} // namespace
} // namespace tressival::testing
