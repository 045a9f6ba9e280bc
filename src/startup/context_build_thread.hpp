#pragma once

#include "context/application_context.hpp"
#include "context/assets/embedded_asset_table.hpp"
#include "runtime/fatal_failure.hpp"
#include "runtime/thread.hpp"

#include <cstddef>
#include <string_view>
#include <type_traits>
#include <utility>

namespace tressival::startup {

// The name of the thread that builds the application context (32 characters); the system shows its
// first 15 bytes.
inline constexpr std::string_view context_build_thread_name = "application context construction";
static_assert(context_build_thread_name.size() == 32);

// Its stack reservation: 8 MiB, reserved rather than committed.
inline constexpr std::size_t context_build_thread_stack_size = 8388608;

// The message of the fatal failure when the system refuses to make the thread.
inline constexpr std::string_view thread_creation_failure_message = "unable to create thread with 8MiB stack";

// The line written after the context build ended in a fatal failure (55 bytes with its line feed).
inline constexpr std::string_view context_failure_line =
    "startup: ApplicationContext failed during its creation\n";
static_assert(context_failure_line.size() == 55);

// The exit code of every start-up failure.
inline constexpr int startup_failure_exit_code = 101;

// The body of the context-build thread: builds the context from the table moved in and hands it back.
// A fatal failure of the build ends only this thread; its boundary reports it.
ApplicationContext context_build_thread_main(EmbeddedAssetTable table);

// The options of the context-build thread: its name, then its stack reservation.
runtime::ThreadOptions context_build_thread_options();

// After the context-build thread ended in a fatal failure (already reported on that thread): the fixed
// line, then the end of the process with exit code 101.
[[noreturn]] void end_after_failed_context_build();

// Runs `body` on the context-build thread and waits for it, so the two threads never run side by side.
// Returns the body's value; a body that ended in a fatal failure ends the process with the fixed line and
// exit code 101, and a thread that cannot be made is a fatal failure of the calling thread.
template <class F> std::invoke_result_t<F&> on_context_build_thread(F body) {
    auto handle = runtime::spawn_thread(context_build_thread_options(), std::move(body));
    if (!handle) {
        runtime::fail_with_error(thread_creation_failure_message, handle.error());
    }
    auto outcome = runtime::join_thread(std::move(*handle));
    if (!outcome) {
        // What failed needs no further look.
        end_after_failed_context_build();
    }
    return std::move(*outcome);
}

// Builds the context on the context-build thread from the table moved in.
ApplicationContext build_context_on_its_thread(EmbeddedAssetTable table);

} // namespace tressival::startup
