/*
 * Renders a system error code as text for reports: the system's own message in UTF-8, with its
 * trailing line break and spaces cut off, then the code in brackets.
 */
#include "runtime/system_error.hpp"

#include "runtime/windows/unicode.hpp"

#include <windows.h>

namespace tressival::runtime {

std::string SystemError::debug_description() const {
    const auto error = static_cast<DWORD>(code);
    wchar_t buffer[512];
    DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                    buffer, sizeof buffer / sizeof buffer[0], nullptr);
    // The system's texts end in a line break.
    while (length != 0 && (buffer[length - 1] == L'\n' || buffer[length - 1] == L'\r' || buffer[length - 1] == L' ')) {
        --length;
    }
    // A code with no system text, or a text that trims to nothing, reads "unknown error"; code 5
    // still ends in " (os error 5)".
    std::string text = length != 0 ? windows::narrow(std::wstring_view(buffer, length)) : std::string("unknown error");
    return text + " (os error " + std::to_string(error) + ")";
}

} // namespace tressival::runtime
