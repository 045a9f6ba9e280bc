#include "runtime/fatal_failure.hpp"

#include "runtime/standard_error.hpp"
#include "runtime/thread.hpp"

namespace tressival::runtime {

void fail(std::string message, std::source_location location) {
    throw FatalFailure(std::move(message), location);
}

std::string failure_report(std::string_view thread_name, const FatalFailure& failure) {
    std::string report = "thread '";
    report.append(thread_name);
    report.append("' failed at ");
    const std::source_location& location = failure.location();
    if (location.line() == 0) {
        report.append("an unknown location");
    } else {
        report.append(location.file_name());
        report.push_back(':');
        report.append(std::to_string(location.line()));
        report.push_back(':');
        report.append(std::to_string(location.column()));
    }
    report.append(":\n");
    report.append(failure.message());
    report.push_back('\n');
    return report;
}

void report_failure(const FatalFailure& failure) noexcept {
    // One write for the whole report, so that reports of two threads never interleave. A report that
    // cannot be written has nowhere else to go.
    (void)write_stderr(failure_report(current_thread_name(), failure));
}

} // namespace tressival::runtime
