/*
 * Starts the program by handing program_main to the run time's start routine.
 */
#include "runtime/runtime_start.hpp"
#include "startup/start.hpp"

int main() {
    return tressival::runtime::runtime_start(tressival::startup::program_main);
}
