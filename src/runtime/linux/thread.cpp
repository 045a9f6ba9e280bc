// Threads of the run time on Linux: POSIX threads.
#include "runtime/thread.hpp"

#include "runtime/os.hpp"
#include "runtime/stack_overflow.hpp"
#include "runtime/thread_scope.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <unistd.h>

namespace tressival::runtime {
namespace {

extern "C" void* thread_entry(void* argument) {
    std::unique_ptr<detail::ThreadStart> start(static_cast<detail::ThreadStart*>(argument));
    if (start->record().has_name()) {
        // An unnamed thread keeps the system name it inherited. A name is a courtesy: no failure.
        const std::string system_name(system_thread_name(start->record().name()));
        (void)::pthread_setname_np(::pthread_self(), system_name.c_str());
    }
    {
        ThreadScope scope(start->record());
        start->run();
    }
    return nullptr;
}

} // namespace

namespace os {
void name_main_thread() noexcept {
    // The main thread keeps the program's name, which process tools show and rely on.
}
} // namespace os

namespace detail {

Result<pthread_t, SystemError> start_native_thread(std::size_t stack_size,
                                                   std::unique_ptr<ThreadStart> start) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    stack_size = std::max<std::size_t>(stack_size, PTHREAD_STACK_MIN);
    if (stack_size > SIZE_MAX - (page - 1)) {
        return unexpected(SystemError{EINVAL});
    }
    stack_size = (stack_size + page - 1) / page * page;

    pthread_attr_t attributes;
    if (int error = ::pthread_attr_init(&attributes); error != 0) {
        return unexpected(SystemError{error});
    }
    int error = ::pthread_attr_setstacksize(&attributes, stack_size);
    pthread_t thread{};
    if (error == 0) {
        error = ::pthread_create(&thread, &attributes, thread_entry, start.get());
    }
    ::pthread_attr_destroy(&attributes);
    if (error != 0) {
        return unexpected(SystemError{error}); // `start` goes with this frame
    }
    (void)start.release(); // the thread owns it now
    return thread;
}

Result<void, SystemError> join_native_thread(pthread_t thread) {
    if (int error = ::pthread_join(thread, nullptr); error != 0) {
        return unexpected(SystemError{error});
    }
    return {};
}

void detach_native_thread(pthread_t thread) {
    (void)::pthread_detach(thread);
}

} // namespace detail
} // namespace tressival::runtime
