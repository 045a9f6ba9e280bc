/*
 * Checks how fatal failures are built, reported and contained, and how threads and the program
 * entry are started. A `FatalFailure` carries a message and the caller's source location, and
 * `failure_report` turns it into the text written to standard error. `spawn_thread` names the
 * thread, sizes its stack and hands back either the body's value or the failure that ended it.
 * `runtime_start` runs an entry as the "main" thread and turns an escaped failure into an exit
 * code.
 */
#include "runtime/fatal_failure.hpp"
#include "runtime/runtime_start.hpp"
#include "runtime/standard_error.hpp"
#include "runtime/thread.hpp"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <stdexcept>
#include <unistd.h>

namespace tressival::runtime {
namespace {

struct SampleError {
    std::string detail;
    // Its description is appended after the message, as the expected texts below show.
    std::string debug_description() const { return "SampleError { detail: " + detail + " }"; }
};

TEST(FatalFailure, CarriesMessageDescriptionAndCallersLocation) {
    // The call two lines below is where the failure must say it happened: the location is the
    // caller's, not somewhere inside `fail_with_error`.
    const unsigned line = std::source_location::current().line() + 2;
    try {
        fail_with_error("could not go on", SampleError{"x"});
        FAIL() << "fail_with_error returned";
    } catch (const FatalFailure& failure) {
        EXPECT_EQ(failure.message(), "could not go on: SampleError { detail: x }");
        EXPECT_EQ(failure.location().line(), line);
        EXPECT_STREQ(failure.location().file_name(), "tests/runtime/fatal_failure_test.cpp");
    }
}

TEST(FatalFailure, ValueOrFailGivesTheValueOrNamesTheError) {
    EXPECT_EQ(value_or_fail(Result<int, SampleError>(7)), 7);
    try {
        (void)value_or_fail(Result<int, SampleError>(unexpected(SampleError{"bad"})));
        FAIL() << "value_or_fail returned";
    } catch (const FatalFailure& failure) {
        // An error held by a `Result` is reported after the library's fixed message, in the same
        // "message: description" form.
        EXPECT_EQ(failure.message(),
                  std::string(result_held_error_message) + ": SampleError { detail: bad }");
    }
}

TEST(FatalFailure, ReportNamesThreadLocationAndMessage) {
    // The location is taken on this very line, and the expected report below is built from it.
    const FatalFailure located("it broke", std::source_location::current());
    const std::string expected_location =
        "tests/runtime/fatal_failure_test.cpp:" + std::to_string(located.location().line()) + ":" +
        std::to_string(located.location().column());
    EXPECT_EQ(failure_report("worker", located),
              "thread 'worker' failed at " + expected_location + ":\nit broke\n");
    // A default-constructed location carries no file or line and is reported as an unknown
    // location.
    EXPECT_EQ(failure_report("main", FatalFailure("lost", std::source_location())),
              "thread 'main' failed at an unknown location:\nlost\n");
}

// Points the standard error stream elsewhere for the life of the fixture.
class RedirectedStandardError {
  public:
    // The original stream is duplicated before anything changes, so the destructor can put it
    // back.
    explicit RedirectedStandardError(int replacement) : saved_(::dup(STDERR_FILENO)) {
        // A negative replacement leaves standard error closed. Otherwise the replacement takes its
        // place and the duplicate descriptor is closed, so the object owns the stream.
        if (replacement < 0) {
            ::close(STDERR_FILENO);
        } else {
            ::dup2(replacement, STDERR_FILENO);
            ::close(replacement);
        }
    }
    // Restores the original stream and then closes the saved copy, in that order, so the copy is
    // not lost before it is used.
    ~RedirectedStandardError() {
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }

  private:
    int saved_;
};

TEST(StandardError, MissingStreamDropsTheTextButAFailedWriteIsAnError) {
    {
        RedirectedStandardError none(-1);
        // With no stream to write to, the text is dropped and the write still counts as a success.
        EXPECT_TRUE(write_stderr("dropped\n").has_value());
    }
    {
        // Writes to this device always fail for lack of space, which gives a real failing write.
        RedirectedStandardError full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
        const auto written = write_stderr("no room\n");
        ASSERT_FALSE(written.has_value());
        // The error keeps the system's error number and names it in the form "(os error N)".
        EXPECT_EQ(written.error().code, ENOSPC);
        EXPECT_NE(written.error().debug_description().find("(os error " + std::to_string(ENOSPC) + ")"),
                  std::string::npos);
    }
}

// What a thread body sees of itself.
struct ThreadView {
    std::string record_name;
    std::string system_name;
    std::size_t stack_size = 0;
};

ThreadView view_current_thread() {
    ThreadView view;
    view.record_name = std::string(current_thread_name());
    char name[32] = {};
    // The system keeps thread names of at most 15 characters plus a terminator, so a 32-byte
    // buffer is always large enough.
    pthread_getname_np(pthread_self(), name, sizeof name);
    view.system_name = name;
    pthread_attr_t attributes;
    // Reads the attributes of the running thread, so the stack size is the one actually given to
    // it rather than the size requested.
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &view.stack_size);
    pthread_attr_destroy(&attributes);
    return view;
}

TEST(SpawnThread, NamesTheThreadAndReservesItsStack) {
    char own_name[32] = {};
    pthread_getname_np(pthread_self(), own_name, sizeof own_name);
    struct Case {
        std::optional<std::string> name;
        std::optional<std::size_t> stack_size;
        std::string record_name;
        std::string system_name;
        std::size_t least_stack;
    };
    // The first name is cut to 15 characters in the system's record but kept whole in the thread's
    // own record. A 15-character name fits unchanged. A 100-byte stack request is raised to at
    // least `PTHREAD_STACK_MIN`.
    const Case cases[] = {
        {"application context construction", 8388608, "application context construction", "application con",
         8388608},
        {"exactly fifteen", std::nullopt, "exactly fifteen", "exactly fifteen", default_thread_stack_size},
        {"w", 100, "w", "w", PTHREAD_STACK_MIN},
        // An unnamed thread keeps the name it inherits from the thread that made it.
        {std::nullopt, std::nullopt, "<unnamed>", own_name, default_thread_stack_size},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record_name);
        auto handle = spawn_thread(ThreadOptions{c.name, c.stack_size}, view_current_thread);
        ASSERT_TRUE(handle.has_value());
        EXPECT_EQ(handle->thread().name(), c.record_name);
        auto view = join_thread(std::move(*handle));
        ASSERT_TRUE(view.has_value());
        EXPECT_EQ(view->record_name, c.record_name);
        EXPECT_EQ(view->system_name, c.system_name);
        // At least, because the system may round the stack up beyond the size requested.
        EXPECT_GE(view->stack_size, c.least_stack);
    }
}

TEST(SpawnThread, MovesTheBodysValueBackThroughTheSlot) {
    // The body returns a move-only value. Joining must move it back out: 41 becomes 42 on the
    // thread.
    auto handle = spawn_thread(ThreadOptions{}, [value = std::make_unique<int>(41)]() mutable {
        ++*value;
        return std::move(value);
    });
    ASSERT_TRUE(handle.has_value());
    auto value = join_thread(std::move(*handle));
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(**value, 42);
}

TEST(SpawnThread, FailureEndsOnlyTheThreadAndIsReportedForIt) {
    struct Case {
        const char* label;
        void (*body)();
        std::string message;
        bool located;
    };
    const Case cases[] = {
        {"fatal failure", [] { fail_with_error("cannot build", SampleError{"y"}); },
         "cannot build: SampleError { detail: y }", true},
        {"standard exception", [] { throw std::runtime_error("escaped"); }, "escaped", false},
        {"exception of no standard type", [] { throw 42; }, "an exception of no standard type", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ::testing::internal::CaptureStderr();
        // Standard error is captured before the thread starts and read after the join, so the
        // report the thread writes when it fails is included.
        auto handle = spawn_thread(ThreadOptions{std::string("failing worker"), std::nullopt}, c.body);
        ASSERT_TRUE(handle.has_value());
        auto outcome = join_thread(std::move(*handle));
        const std::string report = ::testing::internal::GetCapturedStderr();
        ASSERT_FALSE(outcome.has_value());
        EXPECT_EQ(outcome.error().message(), c.message);
        // The thread writes the same report the caller can build from the returned failure. Only a
        // `FatalFailure` knows where it happened; the other exceptions report an unknown location.
        EXPECT_EQ(report, failure_report("failing worker", outcome.error()));
        EXPECT_EQ(report.rfind("thread 'failing worker' failed at ", 0), 0u) << report;
        EXPECT_EQ(report.find("an unknown location") == std::string::npos, c.located) << report;
    }
}

TEST(SpawnThread, RefusedThreadReleasesItsBodyUnrun) {
    bool ran = false;
    auto witness = std::make_shared<int>(0);
    // The closure holds the only owner of `witness`. Once that closure is destroyed, `watch`
    // expires.
    std::weak_ptr<int> watch = witness;
    // A stack of 2^60 bytes cannot be reserved, so the thread is refused before its body can run.
    auto handle = spawn_thread(ThreadOptions{std::string("too big"), std::size_t{1} << 60},
                               [&ran, witness = std::move(witness)] { ran = true; });
    ASSERT_FALSE(handle.has_value());
    EXPECT_NE(handle.error().code, 0);
    EXPECT_FALSE(ran);
    // The body was released without ever running.
    EXPECT_TRUE(watch.expired());
}

TEST(RuntimeStart, EntryRunsAsMainAndAnEscapedFailureGives101) {
    // Static, so that the lambdas below, which have no captures, can still write to it.
    static std::string seen;
    char system_before[32] = {};
    pthread_getname_np(pthread_self(), system_before, sizeof system_before);

    EXPECT_EQ(runtime_start([] { seen = std::string(current_thread_name()); }), 0);
    EXPECT_EQ(seen, "main");
    char system_after[32] = {};
    pthread_getname_np(pthread_self(), system_after, sizeof system_after);
    // The entry's thread is called "main" in its own record, but the system name of the calling
    // thread is left as it was.
    EXPECT_STREQ(system_after, system_before) << "the main thread keeps the program's name";

    ::testing::internal::CaptureStderr();
    // `fail` records its caller's location, so the report names this test file.
    EXPECT_EQ(runtime_start([] { fail("start-up went wrong"); }), fatal_failure_exit_code);
    const std::string report = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(report.rfind("thread 'main' failed at tests/runtime/fatal_failure_test.cpp:", 0), 0u) << report;
    EXPECT_NE(report.find(":\nstart-up went wrong\n"), std::string::npos) << report;

    ::testing::internal::CaptureStderr();
    // An exception of no standard type carries no location and no message of its own, and a fixed
    // text is reported for it.
    EXPECT_EQ(runtime_start([] { throw 42; }), fatal_failure_exit_code);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "thread 'main' failed at an unknown location:\nan exception of no standard type\n");
}

} // namespace
} // namespace tressival::runtime
