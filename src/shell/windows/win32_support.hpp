#pragma once

#include <exception>
#include <string>

#include <windows.h>

// System functions looked up at run time, error texts and the guard of window procedures, shared by the
// Win32 rooms.
namespace tressival::shell::windows_backend {

// The system's description of the calling thread's last error, with its number.
std::string last_error_text();

// A function of a system library that older systems lack: null where the library or the function is
// missing. The library is loaded once and kept.
FARPROC system_function(const wchar_t* library, const char* name);

template <class F> F system_function_as(const wchar_t* library, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(system_function(library, name)));
}

// Failures must not unwind through the system's frames: a window procedure runs its handlers under
// `guard_dispatch`, which keeps what escaped, and the loop raises it again once DispatchMessageW has
// returned. Only the first failure is kept; the loop ends on it.
template <class F> void guard_dispatch(F&& handler) noexcept;
void hold_dispatch_failure(std::exception_ptr failure) noexcept;
std::exception_ptr take_dispatch_failure() noexcept;

template <class F> void guard_dispatch(F&& handler) noexcept {
    try {
        handler();
    } catch (...) {
        hold_dispatch_failure(std::current_exception());
    }
}

} // namespace tressival::shell::windows_backend
