#pragma once

#include "runtime/result.hpp"
#include "shell/errors.hpp"
#include "shell/event_loop.hpp"
#include "shell/windows/view.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

// The Win32 event loop on the main thread, its hidden message window and its message hook.
namespace tressival::shell::windows_backend {

// Makes a window's browser view; the loop's own maker asks the engine found at start.
using ViewMaker = std::function<Result<std::unique_ptr<View>, ShellError>(
    HWND window, const WindowSpec& spec, const ViewEnvironment& environment, std::function<void(ShellError)> failed)>;

// The accelerator tables of the application's menus, offered every message before it is dispatched.
class AcceleratorTables {
  public:
    void add(HACCEL table);
    void remove(HACCEL table);
    // True when one table turned the message into a command for its window (the rest are not tried).
    bool translate(MSG& message);

  private:
    std::mutex lock_;
    std::vector<HACCEL> tables_;
};

// The process-wide receiver of menu events (menu items and accelerators chosen in any window).
void set_menu_event_handler(std::function<void(HWND window, UINT command)> handler);

// How far the system's DPI-awareness calls got, tried in this order.
enum class DpiAwareness { per_monitor_v2, per_monitor, per_monitor_shcore, system, unaware };

// Makes the process DPI-aware once: per-monitor awareness version 2, else version 1, else per-monitor
// awareness through the older call, else system awareness. Later calls return the first answer.
DpiAwareness make_process_dpi_aware();

// The name of the environment variable through which the engine's loader finds a fixed runtime.
inline constexpr wchar_t fixed_runtime_variable[] = L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER";

class Win32EventLoop final : public EventLoop {
  public:
    static Result<std::unique_ptr<Win32EventLoop>, ShellError> create(ViewEnvironment environment,
                                                                     ViewMaker make_view);
    ~Win32EventLoop() override;

    Result<void, ShellError> create_window(const WindowSpec& spec, const std::optional<WindowIcon>& icon) override;
    int run(std::function<void()> on_start) override;
    void exit(int code) override;
    void set_device_event_filter(DeviceEvents filter) override;

    // The hidden window that receives the loop's own messages and raw input.
    HWND message_window() const { return message_window_; }
    AcceleratorTables& accelerators() { return accelerators_; }
    // Menu events forwarded to the loop, in the order they were chosen.
    void on_menu_event(std::function<void(const std::string& window, UINT command)> sink) {
        menu_sink_ = std::move(sink);
    }
    // The native window of a label, or null.
    HWND window(const std::string& label) const;

  private:
    struct OpenWindow;
    Win32EventLoop(ViewEnvironment environment, ViewMaker make_view);
    static LRESULT CALLBACK message_procedure(HWND window, UINT message, WPARAM w, LPARAM l);
    void window_destroyed(HWND window);
    void close_all();

    ViewEnvironment environment_; // read by every view, so it outlives them
    ViewMaker make_view_;
    HWND message_window_ = nullptr;
    AcceleratorTables accelerators_;
    std::vector<std::unique_ptr<OpenWindow>> windows_;
    std::function<void(const std::string&, UINT)> menu_sink_;
    std::optional<ShellError> view_failure_;
    int exit_code_ = 0;
    bool exit_requested_ = false;
};

} // namespace tressival::shell::windows_backend
