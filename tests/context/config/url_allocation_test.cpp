#include "runtime/process_runner.hpp"

#include <csignal>
#include <gtest/gtest.h>
#include <regex>
#include <string>

namespace tressival::testing {
namespace {

ProcessOutcome parse_with_refusal(long k, const char* url) {
    ProcessLaunch launch;
    launch.program = TRESSIVAL_URL_ALLOCATION_PROBE;
    launch.arguments = {url};
    launch.set_environment = {"TRESSIVAL_REFUSED_ALLOCATION=" + std::to_string(k)};
    return run_process(launch);
}

// Whichever allocation of a parse the system refuses, inside the URL parser or around it, the process
// reports the size and aborts: a refusal never reads as a URL that does not parse, nor as a fatal
// failure with its exit code 101.
TEST(UrlAllocationFailure, EveryRefusedAllocationOfAParseReportsAndAborts) {
    const char* const input = "HTTPS://User@Orlimo.COM:8443/a/../Tressival/%7e/?Q=%3a#Top";
    const std::regex report("memory allocation of [0-9]+ bytes failed\n");
    long k = 1;
    for (; k <= 500; ++k) {
        SCOPED_TRACE("allocation " + std::to_string(k));
        const ProcessOutcome outcome = parse_with_refusal(k, input);
        if (outcome.exit_code == 0) {
            // Past the parse's last allocation: the refusal came too late to matter.
            EXPECT_EQ(outcome.standard_output,
                      "parsed https://User@orlimo.com:8443/Tressival/~/?Q=%3A#Top\n");
            break;
        }
        EXPECT_EQ(outcome.signal, SIGABRT) << outcome.standard_output << outcome.standard_error;
        EXPECT_TRUE(std::regex_match(outcome.standard_error, report)) << outcome.standard_error;
        EXPECT_EQ(outcome.standard_output, "");
    }
    EXPECT_GT(k, 1) << "the parse made no allocation that could be refused";
    EXPECT_LE(k, 500) << "the parse never completed";
}

} // namespace
} // namespace tressival::testing
