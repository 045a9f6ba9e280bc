/*
 * Converts text between UTF-8 and UTF-16 through the system's code-page functions, and turns an
 * HRESULT into readable text. Both conversions make two calls: the first, with no buffer, asks for
 * the length, and the second fills a string of exactly that length. Empty input, or input longer
 * than an int can count, yields an empty string. describe_hresult pairs the system's message,
 * trimmed at its end, with the code in hexadecimal.
 */
#include "shell/windows/com.hpp"

#include <cstdio>
#include <limits>

namespace tressival::shell::windows_backend {

std::wstring widen(std::string_view text) {
    // The system calls take the length as an int, so longer text returns empty rather than being
    // cut short.
    if (text.empty() || text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    // With no buffer the call only counts the UTF-16 units needed; the second call writes exactly
    // that many.
    const int needed = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(needed), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), needed);
    return out;
}

std::string narrow(std::wstring_view text) {
    if (text.empty() || text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int needed = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(needed), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), needed, nullptr, nullptr);
    return out;
}

std::string describe_hresult(HRESULT result) {
    char number[16];
    std::snprintf(number, sizeof number, "0x%08lX", static_cast<unsigned long>(result));
    LPWSTR text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, static_cast<DWORD>(result), 0, reinterpret_cast<LPWSTR>(&text),
                                        0, nullptr);
    std::string description;
    if (length != 0 && text != nullptr) {
        description = narrow(std::wstring_view(text, length));
        // System messages end in a full stop and a line break: "Access is denied.\r\n" becomes
        // "Access is denied", then " (0x80070005)" is added.
        while (!description.empty() && (description.back() == '\n' || description.back() == '\r' ||
                                         description.back() == ' ' || description.back() == '.')) {
            description.pop_back();
        }
    }
    LocalFree(text);
    // Where the system has no text for the code, the result is "error " and the number alone.
    return description.empty() ? std::string("error ") + number : description + " (" + number + ")";
}

} // namespace tressival::shell::windows_backend
