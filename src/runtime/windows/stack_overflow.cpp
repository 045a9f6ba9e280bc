#include "runtime/stack_overflow.hpp"

#include "runtime/standard_error.hpp"

#include <mutex>
#include <windows.h>

namespace tressival::runtime {
namespace {

// The thread's name for the handler. Written when the guard is made, so the handler only reads
// storage that exists already.
struct GuardRecord {
    const char* name = nullptr;
    std::size_t name_size = 0;
};

thread_local GuardRecord current_guard;

LONG CALLBACK on_exception(EXCEPTION_POINTERS* exception) {
    if (exception->ExceptionRecord->ExceptionCode != EXCEPTION_STACK_OVERFLOW) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    const GuardRecord& guard = current_guard;
    const std::string_view name =
        guard.name != nullptr ? std::string_view(guard.name, guard.name_size) : std::string_view("<unknown>");
    // This runs in the room the stack guarantee keeps: separate writes, nothing from the heap.
    (void)write_stderr("\nthread '");
    (void)write_stderr(name);
    (void)write_stderr("' has overflowed its stack\nfatal run-time error: stack overflow\n");
    // The process ends here, with the system's own status for the fault. Handing the exception on
    // would leave the ending to whatever runs next on the little stack that is left: an unhandled
    // exception on a thread other than the main one may end only that thread (as Wine does), and the
    // search for a handler can itself overflow what remains.
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(EXCEPTION_STACK_OVERFLOW));
    return EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

void install_stack_overflow_handler() {
    static std::once_flag once;
    std::call_once(once, [] { (void)::AddVectoredExceptionHandler(0, on_exception); });
}

ThreadStackGuard::ThreadStackGuard(std::string_view thread_name) noexcept {
    current_guard = GuardRecord{thread_name.data(), thread_name.size()};
    // The system keeps this much stack free for the handler once the thread's own stack is used up.
    // Refused (a guarantee larger than the stack), the thread runs without: an overflow then ends it
    // without the named report.
    ULONG guarantee = stack_overflow_handler_guarantee;
    (void)::SetThreadStackGuarantee(&guarantee);
}

ThreadStackGuard::~ThreadStackGuard() {
    current_guard = GuardRecord{};
}

} // namespace tressival::runtime
