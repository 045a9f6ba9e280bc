// Threads of the run time on Windows: system threads, made with a stack reservation.
#include "runtime/thread.hpp"

#include "runtime/os.hpp"
#include "runtime/thread_scope.hpp"
#include "runtime/windows/unicode.hpp"

#include <windows.h>

namespace tressival::runtime {
namespace {

// Thread descriptions came with Windows 10 1607; on older systems (and Wine before 5) the thread
// stays unnamed.
using SetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE thread, PCWSTR description);

SetThreadDescriptionFunction find_set_thread_description() noexcept {
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    if (kernel == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<SetThreadDescriptionFunction>(
        reinterpret_cast<void*>(::GetProcAddress(kernel, "SetThreadDescription")));
}

// A name is a courtesy: no failure.
void describe_current_thread(std::string_view name) noexcept {
    static const SetThreadDescriptionFunction set_description = find_set_thread_description();
    if (set_description == nullptr) {
        return;
    }
    try {
        const std::wstring description = windows::widen(system_thread_name(name));
        (void)set_description(::GetCurrentThread(), description.c_str());
    } catch (const std::exception&) {
    }
}

DWORD WINAPI thread_entry(void* argument) {
    std::unique_ptr<detail::ThreadStart> start(static_cast<detail::ThreadStart*>(argument));
    if (start->record().has_name()) {
        describe_current_thread(start->record().name());
    }
    {
        ThreadScope scope(start->record());
        start->run();
    }
    return 0;
}

} // namespace

namespace os {
void name_main_thread() noexcept {
    describe_current_thread("main");
}
} // namespace os

namespace detail {

Result<NativeThread, SystemError> start_native_thread(std::size_t stack_size, std::unique_ptr<ThreadStart> start) {
    // The size is a reservation: only the pages the thread touches are committed.
    HANDLE thread = ::CreateThread(nullptr, stack_size, thread_entry, start.get(), STACK_SIZE_PARAM_IS_A_RESERVATION,
                                   nullptr);
    if (thread == nullptr) {
        return unexpected(SystemError{static_cast<int>(::GetLastError())}); // `start` goes with this frame
    }
    (void)start.release(); // the thread owns it now
    return thread;
}

Result<void, SystemError> join_native_thread(NativeThread thread) {
    if (::WaitForSingleObject(thread, INFINITE) == WAIT_FAILED) {
        return unexpected(SystemError{static_cast<int>(::GetLastError())});
    }
    ::CloseHandle(thread);
    return {};
}

void detach_native_thread(NativeThread thread) {
    ::CloseHandle(thread);
}

} // namespace detail
} // namespace tressival::runtime
