/*
 * Starts the program: makes the shell's default builder, builds the context on its own thread,
 * then passes both to the chosen hand-over.
 */
#include "startup/start.hpp"

#include "context/assets/program_asset_table.hpp"
#include "startup/context_build_thread.hpp"

#include <utility>

namespace tressival::startup {

void start_program(HandOver hand_over) {
    shell::AppBuilder builder = shell::new_app_builder();
    ApplicationContext context = build_context_on_its_thread(program_asset_table());
    hand_over(std::move(builder), std::move(context));
}

} // namespace tressival::startup
