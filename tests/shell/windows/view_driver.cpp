// Drives the backend's views on whatever engine loader lies beside it (in the tests, the stand-in):
// makes a window, a view on it with a bridge of the shell's own, and runs the loop until the engine
// side quits it.
//
//   view_driver <scenario> [--identifier <id>] [--start-url <url>] [--data-directory <folder>]
//   view_driver --hold      keeps a window until standard input ends: under Wine, the desktop
//                           process then stays up between runs instead of starting for each
//
// The scenario goes to the stand-in (TRESSIVAL_STANDIN_PAGE) with "{key}" replaced by this run's
// bridge key. Standard output gets one line per outcome; the own origin's resolver is a probe that
// answers every path with the path itself (type "text/x-probe"), and "/missing" with an error.
#include "shell/app_manager.hpp"
#include "shell/page_script.hpp"
#include "shell/plugins.hpp"
#include "shell/windows/view.hpp"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <windows.h>

namespace {

using namespace tressival;
using namespace tressival::shell;
using namespace tressival::shell::windows_backend;

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string with_key(std::string text, const std::string& key) {
    for (std::size_t at = text.find("{key}"); at != std::string::npos; at = text.find("{key}", at + key.size())) {
        text.replace(at, 5, key);
    }
    return text;
}

void say(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

constexpr UINT_PTR deadline_timer = 1;

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_TIMER && wparam == deadline_timer) {
        say("timeout");
        PostQuitMessage(5);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

} // namespace

// Holds a window until standard input ends.
int hold() {
    HWND window = CreateWindowExW(0, L"STATIC", L"holder", WS_POPUP, 0, 0, 1, 1, HWND_MESSAGE, nullptr, nullptr, nullptr);
    const DWORD loop = GetCurrentThreadId();
    CreateThread(nullptr, 0, [](void* thread) -> DWORD {
        char buffer[256];
        while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
        }
        PostThreadMessageW(static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(thread)), WM_QUIT, 0, 0);
        return 0;
    }, reinterpret_cast<void*>(static_cast<std::uintptr_t>(loop)), 0, nullptr);
    say("holding");
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    DestroyWindow(window);
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--hold") {
        return hold();
    }
    if (argc < 2) {
        say("usage: view_driver <scenario> [--identifier <id>] [--start-url <url>] [--data-directory <folder>]");
        return 64;
    }
    std::string identifier = "com.example.tressival.win";
    WindowSpec spec;
    spec.start_url = "https://start.example/tressival/";
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--identifier") {
            identifier = argv[i + 1];
        } else if (option == "--start-url") {
            spec.start_url = argv[i + 1];
        } else if (option == "--data-directory") {
            spec.data_directory = argv[i + 1];
        }
    }

    // The bridge as the shell makes it: the program's empty grant set and the shell's plugins.
    auto authority = std::make_shared<permissions::CommandAuthority>();
    ShellSettings settings;
    settings.decide = [authority](std::string_view name, const permissions::CommandRequest& request) {
        return permissions::decide_command_access(*authority, name, request);
    };
    const InvokeKey key = InvokeKey::generate();
    AppManager manager(std::move(settings), key, render_page_script(), render_bridge_script(key.text()),
                       CommandHandler{}, &write_stderr_line);
    manager.state().manage<ChannelDataQueue>();
    const auto no_settings = [](std::string_view) { return nlohmann::json(); };
    for (std::string_view name : builtin_plugin_names) {
        if (!manager.plugins().register_plugin(make_builtin_plugin(name), manager, no_settings)) {
            say("error: plugin " + std::string(name));
            return 4;
        }
    }
    if (!manager.plugins().register_plugin(*make_channel_plugin(), manager, no_settings)) {
        say("error: channel plugin");
        return 4;
    }

    const std::string scenario = std::string(argv[1]) + ".keyed";
    std::ofstream(scenario, std::ios::binary) << with_key(read_file(argv[1]), key.text());
    SetEnvironmentVariableW(L"TRESSIVAL_STANDIN_PAGE", std::wstring(scenario.begin(), scenario.end()).c_str());

    auto engine = Engine::find();
    if (!engine) {
        say("engine: " + engine.error());
        return 3;
    }
    say("engine version: " + engine->version());
    say("key " + key.text());

    const ViewEnvironment environment{
        .profile_identifier = identifier,
        .start_scripts = {render_page_script()},
        .bridge_script = render_bridge_script(key.text()),
        .bridge = [&manager](const TransportRequest& request) { return manager.handle_request(request); },
        .own_origin = [](std::string_view path) -> Result<OwnOriginAnswer, std::string> {
            say("own origin asked: " + std::string(path));
            if (path == "/missing") {
                return unexpected(std::string("asset not found: missing"));
            }
            return OwnOriginAnswer{"text/x-probe", std::string(path)};
        },
    };

    WNDCLASSW type{};
    type.lpfnWndProc = &window_procedure;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = L"TressivalViewDriver";
    RegisterClassW(&type);
    // A message-only window of a known client size: the view's parent needs no display.
    HWND window = CreateWindowExW(0, type.lpszClassName, L"view driver", WS_POPUP, 0, 0, 640, 480, HWND_MESSAGE,
                                  nullptr, type.hInstance, nullptr);
    if (window == nullptr) {
        say("error: no window");
        return 4;
    }
    SetTimer(window, deadline_timer, 30000, nullptr);

    auto view = create_view(*engine, window, spec, environment, [](ShellError error) {
        say("failed: " + error.message);
        PostQuitMessage(2);
    });
    if (!view) {
        say("error: " + view.error().message);
        return 4;
    }
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    (*view)->close();
    DestroyWindow(window);
    say("exit " + std::to_string(message.wParam));
    return static_cast<int>(message.wParam);
}
