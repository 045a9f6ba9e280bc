#pragma once

#include "context/application_context.hpp"
#include "context/assets/embedded_asset_table.hpp"

#include <cstddef>
#include <string_view>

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

// Builds the context on its own named thread with its 8 MiB stack and waits for it, so the two threads
// never run side by side. Returns the context; a build that ended in a fatal failure ends the process
// with the fixed line and exit code 101, and a thread that cannot be made is a fatal failure of the
// calling thread.
ApplicationContext build_context_on_its_thread(EmbeddedAssetTable table);

} // namespace tressival::startup
