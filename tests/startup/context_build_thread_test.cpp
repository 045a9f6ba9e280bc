/*
 * Runs a probe on the context-build thread and compares what the thread sees of itself with what
 * the startup sets. The runtime's record name is checked against the kernel's thread name, which
 * keeps only 15 bytes.
 */
#include "runtime/thread.hpp"
#include "startup/context_build_thread.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <string>
#include <sys/prctl.h>

namespace tressival::startup {
namespace {

// What the context-build thread sees of itself, asked of the system from inside it.
struct ThreadSelf {
    std::string record_name;
    std::string system_name;
    std::size_t stack_size = 0;
};

ThreadSelf look_at_this_thread() {
    ThreadSelf self;
    self.record_name = std::string(runtime::current_thread_name());
    // PR_GET_NAME writes at most 16 bytes, terminator included; the zeroed buffer stays
    // terminated.
    char name[17] = {};
    ::prctl(PR_GET_NAME, name, 0, 0, 0);
    self.system_name = name;
    pthread_attr_t attributes;
    // If the attributes cannot be read, stack_size stays 0, so the size check fails instead of
    // passing.
    if (::pthread_getattr_np(::pthread_self(), &attributes) == 0) {
        ::pthread_attr_getstacksize(&attributes, &self.stack_size);
        ::pthread_attr_destroy(&attributes);
    }
    return self;
}

TEST(ContextBuildThread, RunsUnderItsNameWithAnEightMebibyteStack) {
    const ThreadSelf self = on_context_build_thread(look_at_this_thread);
    EXPECT_EQ(self.record_name, "application context construction");
    EXPECT_EQ(self.system_name, "application con") << "the system keeps the first 15 bytes";
    // 8388608 is 8 × 1024 × 1024 bytes.
    EXPECT_EQ(self.stack_size, 8388608u);
    EXPECT_EQ(context_build_thread_options().stack_size, 8388608u);
}

} // namespace
} // namespace tressival::startup
