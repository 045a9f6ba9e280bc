/*
 * Gives the main thread its run-time record, stack-overflow handler and system name, then runs the
 * entry function inside that thread's scope. A fatal failure that escapes becomes the failure exit
 * code, and standard output is flushed before returning.
 */
#include "runtime/runtime_start.hpp"

#include "runtime/allocation.hpp"
#include "runtime/fatal_failure.hpp"
#include "runtime/os.hpp"
#include "runtime/stack_overflow.hpp"
#include "runtime/thread.hpp"
#include "runtime/thread_scope.hpp"

#include <cstdio>
#include <iostream>

namespace tressival::runtime {

int runtime_start(void (*entry)()) noexcept {
    detail::link_allocation_functions();
    // A function-local static, so the record lives for the rest of the process.
    static const ThreadRecord main_thread(std::string("main"));
    install_stack_overflow_handler();
    os::name_main_thread();
    int code = 0;
    {
        ThreadScope scope(main_thread);
        if (!run_guarded(entry)) {
            code = fatal_failure_exit_code;
        }
    }
    std::cout.flush();
    std::fflush(stdout);
    return code;
}

} // namespace tressival::runtime
