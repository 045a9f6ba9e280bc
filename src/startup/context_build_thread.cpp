/*
 * Builds the application context on a separate named thread with an 8 MiB stack reservation, and
 * blocks the caller until that thread finishes. A build that ends in a fatal failure is reported
 * on that thread. This side then writes a fixed line and exits with the start-up failure code.
 */
#include "startup/context_build_thread.hpp"

#include "runtime/standard_error.hpp"

#include <cstdlib>
#include <string>

namespace tressival::startup {

ApplicationContext context_build_thread_main(EmbeddedAssetTable table) {
    return run_context_builder(table);
}

runtime::ThreadOptions context_build_thread_options() {
    runtime::ThreadOptions options;
    options.name = std::string(context_build_thread_name);
    options.stack_size = context_build_thread_stack_size;
    return options;
}

void end_after_failed_context_build() {
    // The process still exits with code 101 after the line is written.
    if (auto written = runtime::write_stderr(context_failure_line); !written) {
        runtime::fail_with_error("failed printing to stderr", written.error());
    }
    std::exit(startup_failure_exit_code);
}

ApplicationContext build_context_on_its_thread(EmbeddedAssetTable table) {
    return on_context_build_thread([table]() mutable { return context_build_thread_main(table); });
}

} // namespace tressival::startup
