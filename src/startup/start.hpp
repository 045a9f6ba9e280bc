#pragma once

#include "context/application_context.hpp"
#include "shell/app.hpp"

namespace tressival::startup {

// Where the start goes once the context exists: the window shell's build and run steps for the
// program; something else for a measuring build.
using HandOver = void (*)(shell::AppBuilder builder, ApplicationContext context);

// The start of the program on the main thread: the shell's builder with its defaults, the program's
// asset table, the context built on its own thread, then the hand-over with both. Every failure on the
// way ends the process (exit code 101).
void start_program(HandOver hand_over);

// The window shell's build step and its run step, which never returns. A failed build step is a fatal
// failure of the calling thread.
[[noreturn]] void hand_over_to_shell(shell::AppBuilder builder, ApplicationContext context);

// The program's entry behind `runtime_start`.
void program_main();

} // namespace tressival::startup
