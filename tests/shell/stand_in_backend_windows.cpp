// The core's tests on Windows while its backend is not in the build: the system services the core
// declares, and an event loop that cannot be opened. The tests drive the core with loops of their own.
#include "runtime/os.hpp"
#include "runtime/windows/unicode.hpp"
#include "shell/event_loop.hpp"
#include "shell/platform.hpp"

// <windows.h> comes first: the other system headers build on its types.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <thread>

namespace tressival::shell {
namespace {

// Made while the process starts, on its first thread.
const std::thread::id first_thread = std::this_thread::get_id();

} // namespace

namespace platform {

void fill_random(std::span<std::byte> out) {
    runtime::os::fill_random(out);
}

bool on_main_thread() {
    return std::this_thread::get_id() == first_thread;
}

std::vector<std::string> command_line() {
    int count = 0;
    LPWSTR* arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> out;
    for (int i = 0; arguments != nullptr && i < count; ++i) {
        out.push_back(runtime::windows::narrow(arguments[i]));
    }
    ::LocalFree(arguments);
    return out;
}

Result<std::unique_ptr<EventLoop>, ShellError> create_event_loop(ViewEnvironment) {
    return unexpected(ShellError{"this build has no window backend"});
}

} // namespace platform
} // namespace tressival::shell
