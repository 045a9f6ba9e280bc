#include "runtime/stack_overflow.hpp"

#include "runtime/standard_error.hpp"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

namespace tressival::runtime {
namespace {

// What the handler knows of the calling thread. Plain data in static thread storage, so the handler
// may read it while the thread's stack is gone.
struct GuardRecord {
    std::uintptr_t low = 0;  // lowest address of the guard area
    std::uintptr_t high = 0; // one past its highest address
    const char* name = nullptr;
    std::size_t name_size = 0;
};

thread_local GuardRecord current_guard;

struct sigaction previous_segv;
struct sigaction previous_bus;

std::size_t page_size() {
    return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

void restore(int signal_number) {
    const struct sigaction& previous = signal_number == SIGSEGV ? previous_segv : previous_bus;
    ::sigaction(signal_number, &previous, nullptr);
}

extern "C" void on_fault(int signal_number, siginfo_t* info, void* /*context*/) {
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    const GuardRecord& guard = current_guard;
    const bool overflow =
        info->si_code > 0 && guard.high != 0 && address >= guard.low && address < guard.high;
    if (!overflow) {
        // Not ours to judge: the handler in place before (the system's default, or a sanitizer's)
        // gets the same fault again when the faulting access repeats on return.
        restore(signal_number);
        if (info->si_code <= 0) {
            ::raise(signal_number); // sent, not caused by an access: it would not repeat
        }
        return;
    }
    const std::string_view name =
        guard.name != nullptr ? std::string_view(guard.name, guard.name_size) : std::string_view("<unknown>");
    // Separate writes keep everything off the heap; nothing else runs on this thread meanwhile.
    (void)write_stderr("\nthread '");
    (void)write_stderr(name);
    (void)write_stderr("' has overflowed its stack\nfatal run-time error: stack overflow\n");
    // The system ends the process with the fault's status when the access repeats.
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal_number, &fallback, nullptr);
}

void record_guard_area(std::string_view thread_name) noexcept {
    GuardRecord record;
    record.name = thread_name.data();
    record.name_size = thread_name.size();
    pthread_attr_t attributes;
    if (::pthread_getattr_np(::pthread_self(), &attributes) == 0) {
        void* stack_low = nullptr;
        std::size_t stack_size = 0;
        std::size_t guard_size = 0;
        if (::pthread_attr_getstack(&attributes, &stack_low, &stack_size) == 0 &&
            ::pthread_attr_getguardsize(&attributes, &guard_size) == 0) {
            // The guard sits right below the lowest usable address. The main thread reports no guard
            // of its own (the system keeps a gap below its stack), so a page is taken either way; the
            // lowest usable page counts too, since the system may place the limit inside it.
            const std::size_t page = page_size();
            const auto low = reinterpret_cast<std::uintptr_t>(stack_low);
            record.low = low - std::max(guard_size, page);
            record.high = low + page;
        }
        ::pthread_attr_destroy(&attributes);
    }
    current_guard = record;
}

} // namespace

void install_stack_overflow_handler() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action = {};
        action.sa_sigaction = on_fault;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGSEGV, &action, &previous_segv);
        ::sigaction(SIGBUS, &action, &previous_bus);
    });
}

ThreadStackGuard::ThreadStackGuard(std::string_view thread_name) noexcept {
    record_guard_area(thread_name);

    stack_t current = {};
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) {
        return; // the thread has one already (a sanitizer's, for instance): keep it
    }
    const std::size_t page = page_size();
    const auto wanted = std::max<std::size_t>(static_cast<std::size_t>(::sysconf(_SC_SIGSTKSZ)),
                                              stack_overflow_handler_guarantee +
                                                  static_cast<std::size_t>(::sysconf(_SC_MINSIGSTKSZ)));
    const std::size_t usable = (wanted + page - 1) / page * page;
    // One guard page below the alternate stack, so that overflowing it faults instead of writing
    // over whatever lies below.
    void* mapping = ::mmap(nullptr, usable + page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED) {
        return; // the thread runs without: an overflow then ends it without the named report
    }
    char* base = static_cast<char*>(mapping) + page;
    stack_t alternate = {};
    alternate.ss_sp = base;
    alternate.ss_size = usable;
    if (::mprotect(base, usable, PROT_READ | PROT_WRITE) != 0 || ::sigaltstack(&alternate, nullptr) != 0) {
        ::munmap(mapping, usable + page);
        return;
    }
    mapping_ = mapping;
    mapping_size_ = usable + page;
}

ThreadStackGuard::~ThreadStackGuard() {
    current_guard = GuardRecord{};
    if (mapping_ != nullptr) {
        stack_t disable = {};
        disable.ss_flags = SS_DISABLE;
        ::sigaltstack(&disable, nullptr);
        ::munmap(mapping_, mapping_size_);
    }
}

} // namespace tressival::runtime
