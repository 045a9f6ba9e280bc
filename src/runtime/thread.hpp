#pragma once

#include "runtime/fatal_failure.hpp"
#include "runtime/result.hpp"
#include "runtime/system_error.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#if !defined(_WIN32)
#include <pthread.h>
#endif

namespace tressival::runtime {

// Stack reservation of a thread whose options give none (2 MiB).
inline constexpr std::size_t default_thread_stack_size = std::size_t{2} * 1024 * 1024;

#if defined(_WIN32)
// Windows keeps a thread's whole description (as UTF-16).
inline constexpr std::size_t system_thread_name_limit = static_cast<std::size_t>(-1);
#else
// How many bytes of a thread's name the operating system shows; our own record keeps all of it.
inline constexpr std::size_t system_thread_name_limit = 15;
#endif

struct ThreadOptions {
    std::optional<std::string> name;
    std::optional<std::size_t> stack_size; // a reservation in bytes; only touched pages use memory
};

// The run time's record of a thread: its full name, for reports.
class ThreadRecord {
  public:
    explicit ThreadRecord(std::optional<std::string> name) : name_(std::move(name)) {}

    // The full name, or "<unnamed>".
    std::string_view name() const noexcept { return name_ ? std::string_view(*name_) : "<unnamed>"; }
    bool has_name() const noexcept { return name_.has_value(); }

  private:
    std::optional<std::string> name_;
};

// The name of the calling thread in our record ("main" on the main thread once `runtime_start` runs),
// or "<unnamed>" on a thread that the run time did not make.
std::string_view current_thread_name() noexcept;

// The first bytes of `name` that the operating system keeps as a thread's name.
std::string_view system_thread_name(std::string_view name) noexcept;

namespace detail {

#if defined(_WIN32)
using NativeThread = void*; // the thread's HANDLE
#else
using NativeThread = pthread_t;
#endif

// What a new thread starts with; owned by the thread from its first instruction.
class ThreadStart {
  public:
    explicit ThreadStart(std::shared_ptr<const ThreadRecord> record) : record_(std::move(record)) {}
    virtual ~ThreadStart() = default;
    ThreadStart(const ThreadStart&) = delete;
    ThreadStart& operator=(const ThreadStart&) = delete;

    // The thread's body, behind the thread's boundary.
    virtual void run() noexcept = 0;

    const ThreadRecord& record() const noexcept { return *record_; }

  private:
    std::shared_ptr<const ThreadRecord> record_;
};

// Where a thread leaves its outcome for the one who joins it. Shared by the two, counted.
template <class T> struct ResultSlot { std::optional<Result<T, FatalFailure>> outcome; };

template <class F, class T> class BodyStart final : public ThreadStart {
  public:
    BodyStart(std::shared_ptr<const ThreadRecord> record, std::shared_ptr<ResultSlot<T>> slot, F body)
        : ThreadStart(std::move(record)), slot_(std::move(slot)), body_(std::move(body)) {}

    void run() noexcept override {
        slot_->outcome = run_guarded(body_);
        slot_.reset(); // the outcome is written before the thread lets go of the slot
    }

  private:
    std::shared_ptr<ResultSlot<T>> slot_;
    F body_;
};

// Creates the operating-system thread. On failure `start` (and everything it holds) is released.
Result<NativeThread, SystemError> start_native_thread(std::size_t stack_size,
                                                   std::unique_ptr<ThreadStart> start);

// Waits for the thread without a time limit.
Result<void, SystemError> join_native_thread(NativeThread thread);
void detach_native_thread(NativeThread thread);

} // namespace detail

// Owns a running thread of ours: join it with `join_thread`; dropped unjoined, the thread goes on
// alone and its outcome is dropped with the slot.
template <class T> class JoinHandle {
  public:
    JoinHandle(detail::NativeThread thread, std::shared_ptr<const ThreadRecord> record,
               std::shared_ptr<detail::ResultSlot<T>> slot)
        : thread_(thread), record_(std::move(record)), slot_(std::move(slot)) {}
    JoinHandle(JoinHandle&& other) noexcept
        : thread_(other.thread_), record_(std::move(other.record_)), slot_(std::move(other.slot_)) {}
    JoinHandle& operator=(JoinHandle&&) = delete;
    JoinHandle(const JoinHandle&) = delete;
    JoinHandle& operator=(const JoinHandle&) = delete;
    ~JoinHandle() {
        if (slot_) {
            detail::detach_native_thread(thread_);
        }
    }

    const ThreadRecord& thread() const noexcept { return *record_; }

  private:
    template <class U>
    friend Result<U, FatalFailure> join_thread(JoinHandle<U> handle, std::source_location location);

    detail::NativeThread thread_;
    std::shared_ptr<const ThreadRecord> record_;
    std::shared_ptr<detail::ResultSlot<T>> slot_; // empty once joined or moved from
};

// Starts a thread of ours that runs `body` (moved into the thread) and gives back its handle, or the
// operating system's error when the thread cannot be made; `body` is then released unrun.
//
// The thread gets the full name in our record and its first 15 bytes as its system name, a stack of
// the requested size (2 MiB when none is given) reserved rather than committed, and the stack-overflow
// guard. A fatal failure in `body` is reported for the thread at its boundary and becomes its outcome;
// it never travels further.
template <class F>
auto spawn_thread(ThreadOptions options, F body)
    -> Result<JoinHandle<std::invoke_result_t<F&>>, SystemError> {
    using Value = std::invoke_result_t<F&>;
    auto record = std::make_shared<const ThreadRecord>(std::move(options.name));
    auto slot = std::make_shared<detail::ResultSlot<Value>>();
    auto native = detail::start_native_thread(
        options.stack_size.value_or(default_thread_stack_size),
        std::make_unique<detail::BodyStart<F, Value>>(record, slot, std::move(body)));
    if (!native) {
        return unexpected(native.error());
    }
    return JoinHandle<Value>(*native, std::move(record), std::move(slot));
}

// Waits for the thread to end and takes its outcome: the body's value, or the fatal failure that
// ended it (already reported). A wait that the system refuses is a fatal failure of the caller.
template <class T>
Result<T, FatalFailure> join_thread(JoinHandle<T> handle,
                                    std::source_location location = std::source_location::current()) {
    std::shared_ptr<detail::ResultSlot<T>> slot = std::move(handle.slot_);
    if (auto joined = detail::join_native_thread(handle.thread_); !joined) {
        fail_with_error("failed to join on thread", joined.error(), location);
    }
    // The thread released its reference before it ended, so the slot is ours alone now.
    if (slot.use_count() != 1 || !slot->outcome) {
        fail("thread ended without leaving its outcome", location);
    }
    return std::move(*slot->outcome);
}

} // namespace tressival::runtime
