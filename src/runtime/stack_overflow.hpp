#pragma once

#include <cstddef>
#include <string_view>

namespace tressival::runtime {

// Room that the stack-overflow handler is guaranteed on a thread of ours, in bytes.
inline constexpr std::size_t stack_overflow_handler_guarantee = 20480;

// Installs the process's handler for faults on a thread's stack guard, once. A fault there is
// reported as "thread '<name>' has overflowed its stack", and the system then ends the process with
// the fault's own status. Any other fault goes to the handler that was in place before.
void install_stack_overflow_handler();

// Gives the calling thread an alternate signal stack (unless it has one) on which the handler can
// run after the thread's own stack is exhausted, and records the thread's guard area and name for
// the handler. Undone when the guard goes away, which must happen on the same thread.
// `thread_name` must outlive the guard.
class ThreadStackGuard {
  public:
    explicit ThreadStackGuard(std::string_view thread_name) noexcept;
    ~ThreadStackGuard();

    ThreadStackGuard(const ThreadStackGuard&) = delete;
    ThreadStackGuard& operator=(const ThreadStackGuard&) = delete;

  private:
    void* mapping_ = nullptr; // our alternate stack with its guard page, when we made one
    std::size_t mapping_size_ = 0;
};

} // namespace tressival::runtime
