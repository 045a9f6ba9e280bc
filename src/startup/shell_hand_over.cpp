/*
 * Supplies the hand-over that builds the window shell's app from the builder and context and then
 * runs it, plus the entry that starts the program with that hand-over.
 */
#include "runtime/fatal_failure.hpp"
#include "startup/start.hpp"

#include <utility>

namespace tressival::startup {

void hand_over_to_shell(shell::AppBuilder builder, ApplicationContext context) {
    auto app = shell::build_app(std::move(builder), std::move(context));
    if (!app) {
        runtime::fail_with_error(shell::build_failure_message, app.error());
    }
    shell::run_app(std::move(*app));
}

void program_main() {
    start_program(hand_over_to_shell);
}

} // namespace tressival::startup
