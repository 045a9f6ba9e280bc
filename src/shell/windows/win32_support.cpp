#include "shell/windows/win32_support.hpp"

#include "shell/windows/com.hpp"

#include <utility>

namespace tressival::shell::windows_backend {
namespace {

// Read and written on the loop's thread only: window procedures run on the thread of their window.
std::exception_ptr held_failure;

} // namespace

std::string last_error_text() {
    return describe_hresult(HRESULT_FROM_WIN32(GetLastError()));
}

FARPROC system_function(const wchar_t* library, const char* name) {
    // Only the system's folder is searched: a library of the same name beside the program is not ours.
    HMODULE module = GetModuleHandleW(library);
    if (module == nullptr) {
        module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    }
    return module != nullptr ? GetProcAddress(module, name) : nullptr;
}

void hold_dispatch_failure(std::exception_ptr failure) noexcept {
    if (!held_failure) {
        held_failure = std::move(failure);
    }
}

std::exception_ptr take_dispatch_failure() noexcept {
    return std::exchange(held_failure, nullptr);
}

} // namespace tressival::shell::windows_backend
