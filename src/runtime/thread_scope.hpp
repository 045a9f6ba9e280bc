#pragma once

#include "runtime/stack_overflow.hpp"
#include "runtime/thread.hpp"

namespace tressival::runtime {

// Makes `record` the calling thread's identity in the run time (its name in reports) and gives the
// thread its stack-overflow guard, until the scope ends. `record` must outlive the scope.
class ThreadScope {
  public:
    explicit ThreadScope(const ThreadRecord& record) noexcept;
    ~ThreadScope();

    ThreadScope(const ThreadScope&) = delete;
    ThreadScope& operator=(const ThreadScope&) = delete;

  private:
    const ThreadRecord* previous_;
    ThreadStackGuard stack_guard_;
};

} // namespace tressival::runtime
