// A small program on the run time alone, driven by runtime_process_test: each mode ends the process
// in one of the ways that only a whole process can show.
//
//   tressival_runtime_probe allocate | overflow-thread | overflow-main | overflow-thread-large |
//                           overflow-main-large | null-access
#include "runtime/runtime_start.hpp"
#include "runtime/thread.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

const char* mode = "";
volatile std::size_t depth_limit = SIZE_MAX; // never reached; keeps the recursion from looking endless

[[gnu::noinline]] std::size_t descend(std::size_t depth) {
    volatile char frame[512];
    frame[depth % sizeof frame] = static_cast<char>(depth);
    if (depth == depth_limit) {
        return 0;
    }
    return descend(depth + 1) + static_cast<std::size_t>(frame[(depth + 1) % sizeof frame]);
}

// Frames far larger than a guard page: without probes of each page on the way down, the first access
// of a frame could land beyond the guard, in another mapping or in none the handler knows.
[[gnu::noinline]] std::size_t descend_large(std::size_t depth) {
    volatile char frame[256 * 1024];
    frame[depth % 16] = static_cast<char>(depth);
    if (depth == depth_limit) {
        return 0;
    }
    return descend_large(depth + 1) + static_cast<std::size_t>(frame[(depth + 1) % 16]);
}

void overflow_on_thread(std::size_t (*descent)(std::size_t)) {
    using namespace tressival::runtime;
    auto handle = spawn_thread(ThreadOptions{std::string("stack overflow probe"), std::size_t{1024} * 1024},
                               [descent] { return descent(0); });
    if (handle) {
        (void)join_thread(std::move(*handle));
    }
}

void entry() {
    using namespace tressival::runtime;
    if (std::strcmp(mode, "allocate") == 0) {
        ::operator delete(::operator new (std::size_t{1} << 62));
    } else if (std::strcmp(mode, "overflow-thread") == 0) {
        overflow_on_thread(descend);
    } else if (std::strcmp(mode, "overflow-main") == 0) {
        (void)descend(0);
    } else if (std::strcmp(mode, "overflow-thread-large") == 0) {
        overflow_on_thread(descend_large);
    } else if (std::strcmp(mode, "overflow-main-large") == 0) {
        (void)descend_large(0);

    } else if (std::strcmp(mode, "null-access") == 0) {
        volatile int* volatile nowhere = nullptr;
        *nowhere = 1;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        mode = argv[1];
    }
    return tressival::runtime::runtime_start(entry);
}
