#include "runtime/standard_error.hpp"

#include <windows.h>

namespace tressival::runtime {

// The bytes go to the stream's handle as they are: the C run time's text mode would write every
// line feed as CR LF, and the program's failure lines are counted in bytes.
Result<void, SystemError> write_stderr(std::string_view text) noexcept {
    HANDLE stream = ::GetStdHandle(STD_ERROR_HANDLE);
    if (stream == nullptr || stream == INVALID_HANDLE_VALUE) {
        return {}; // a GUI program started without the stream
    }
    while (!text.empty()) {
        const DWORD chunk = text.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(text.size());
        DWORD written = 0;
        if (::WriteFile(stream, text.data(), chunk, &written, nullptr) == FALSE) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_INVALID_HANDLE) {
                return {}; // a handle that was closed under us: no stream to write to
            }
            return unexpected(SystemError{static_cast<int>(error)});
        }
        text.remove_prefix(written);
    }
    return {};
}

} // namespace tressival::runtime
