#include "startup/context_build_thread.hpp"

#include "runtime/fatal_failure.hpp"
#include "runtime/standard_error.hpp"
#include "runtime/thread.hpp"

#include <cstdlib>
#include <string>
#include <utility>

namespace tressival::startup {

ApplicationContext context_build_thread_main(EmbeddedAssetTable table) {
    return run_context_builder(table);
}

ApplicationContext build_context_on_its_thread(EmbeddedAssetTable table) {
    runtime::ThreadOptions options;
    options.name = std::string(context_build_thread_name);
    options.stack_size = context_build_thread_stack_size;

    auto handle = runtime::spawn_thread(std::move(options),
                                        [table]() mutable { return context_build_thread_main(table); });
    if (!handle) {
        runtime::fail_with_error(thread_creation_failure_message, handle.error());
    }
    auto outcome = runtime::join_thread(std::move(*handle));
    if (!outcome) {
        // The thread has reported its failure already; what failed needs no further look.
        if (auto written = runtime::write_stderr(context_failure_line); !written) {
            runtime::fail_with_error("failed printing to stderr", written.error());
        }
        std::exit(startup_failure_exit_code);
    }
    return std::move(*outcome);
}

} // namespace tressival::startup
