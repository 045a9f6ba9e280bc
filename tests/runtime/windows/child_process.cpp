/*
 * Starts a Windows program with a quoted command line, optionally captures its standard error
 * through an anonymous pipe, then waits for it to end and returns its exit code. quoted encodes
 * each argument, and Handle closes the pipe ends on every path, exceptions included. run_child
 * reads the pipe until the child's write end closes and only then waits for the process.
 */
#include "runtime/windows/child_process.hpp"

#include "runtime/windows/unicode.hpp"

#include <stdexcept>
#include <windows.h>

namespace tressival::testing {
namespace {

// One argument as the C run time's command-line parser reads it back.
std::wstring quoted(const std::wstring& argument) {
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled and one more is added to escape it, while other
        // backslashes stay as they are. For example, a\"b becomes "a\\\"b".
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

struct Handle {
    HANDLE value = nullptr;
    Handle() = default;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }
    void reset() {
        if (value != nullptr && value != INVALID_HANDLE_VALUE) {
            ::CloseHandle(value);
        }
        value = nullptr;
    }
};

} // namespace

ChildOutcome run_child(const std::string& program, const std::vector<std::string>& arguments,
                       bool with_standard_error) {
    using runtime::windows::widen;
    std::wstring command_line = quoted(widen(program));
    for (const std::string& argument : arguments) {
        command_line += L" " + quoted(widen(argument));
    }

    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle read_end;
    Handle write_end;
    if (with_standard_error) {
        // Only the write end stays inheritable, so the child never holds the read end open.
        if (!::CreatePipe(&read_end.value, &write_end.value, &inheritable, 0) ||
            !::SetHandleInformation(read_end.value, HANDLE_FLAG_INHERIT, 0)) {
            throw std::runtime_error("cannot make a pipe");
        }
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    // Null input and output give the child neither stream. When with_standard_error is false,
    // hStdError is null too.
    startup.hStdInput = nullptr;
    startup.hStdOutput = nullptr;
    startup.hStdError = write_end.value;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                          &startup, &process)) {
        throw std::runtime_error("cannot start " + program);
    }
    ::CloseHandle(process.hThread);
    // Without this close, ReadFile would never see the pipe end, because the parent's own copy
    // would keep it open.
    write_end.reset(); // the child holds the only writing end now

    ChildOutcome outcome;
    if (with_standard_error) {
        char buffer[4096];
        DWORD got = 0;
        while (::ReadFile(read_end.value, buffer, sizeof buffer, &got, nullptr) && got != 0) {
            outcome.standard_error.append(buffer, got);
        }
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hProcess);
    outcome.exit_code = code;
    return outcome;
}

} // namespace tressival::testing
