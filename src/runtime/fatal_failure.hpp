#pragma once

#include "runtime/result.hpp"

#include <concepts>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace tressival::runtime {

// A failure that ends the work of the thread it is raised on. It travels up the thread's stack as
// an exception, releasing what the code on its way owns, until the thread's boundary (the body of
// a thread made by `spawn_thread`, or `runtime_start` on the main thread) catches it and reports it.
//
// It deliberately derives from nothing: a `catch (const std::exception&)` on its way must not be able
// to swallow it.
class FatalFailure {
  public:
    FatalFailure(std::string message, std::source_location location) noexcept
        : message_(std::move(message)), location_(location) {}

    const std::string& message() const noexcept { return message_; }
    const std::source_location& location() const noexcept { return location_; }

  private:
    std::string message_;
    std::source_location location_;
};

// An error value that can say what went wrong in a form meant for developers.
template <class E>
concept DebugDescribable = requires(const E& error) {
    { error.debug_description() } -> std::convertible_to<std::string>;
};

// Raises a fatal failure with `message` at `location`.
[[noreturn]] void fail(std::string message, std::source_location location = std::source_location::current());

// Raises a fatal failure whose message is `message`, ": " and the error's debug description.
template <DebugDescribable E>
[[noreturn]] void fail_with_error(std::string_view message, const E& error,
                                  std::source_location location = std::source_location::current()) {
    std::string text(message);
    text.append(": ");
    text.append(error.debug_description());
    fail(std::move(text), location);
}

// The message of a fatal failure raised because a result held an error where the code needed its
// value (43 characters).
inline constexpr std::string_view result_held_error_message = "a result held an error where a value is due";
static_assert(result_held_error_message.size() == 43);

// The value of `result`, or a fatal failure at the caller's location that names the error.
template <class T, DebugDescribable E>
T value_or_fail(Result<T, E>&& result, std::source_location location = std::source_location::current()) {
    if (!result) {
        fail_with_error(result_held_error_message, result.error(), location);
    }
    return std::move(*result);
}

// The report of a failure on the named thread, as written to the standard error stream:
//   thread '<name>' failed at <file>:<line>:<column>:
//   <message>
std::string failure_report(std::string_view thread_name, const FatalFailure& failure);

// Writes the report of `failure` for the calling thread to the standard error stream.
void report_failure(const FatalFailure& failure) noexcept;

// What a fatal failure says when an exception of no standard type (`throw 42`) reached a thread's
// boundary: there is nothing more to tell of it.
inline constexpr std::string_view non_standard_exception_message = "an exception of no standard type";

// A thread's boundary: runs `body` and gives back its value, or, when a fatal failure or any other
// exception escaped it, reports that failure for the calling thread and gives it back. Nothing thrown
// goes past it, so no exception ends the process through std::terminate.
namespace detail {
inline unexpected<FatalFailure> reported(FatalFailure failure) noexcept {
    report_failure(failure);
    return unexpected(std::move(failure));
}
} // namespace detail

template <class F> auto run_guarded(F& body) noexcept -> Result<std::invoke_result_t<F&>, FatalFailure> {
    using Value = std::invoke_result_t<F&>;
    try {
        if constexpr (std::is_void_v<Value>) {
            body();
            return {};
        } else {
            return body();
        }
    } catch (FatalFailure& failure) {
        return detail::reported(std::move(failure));
    } catch (const std::exception& error) {
        return detail::reported(FatalFailure{error.what(), std::source_location()});
    } catch (...) {
        return detail::reported(
            FatalFailure{std::string(non_standard_exception_message), std::source_location()});
    }
}

} // namespace tressival::runtime
