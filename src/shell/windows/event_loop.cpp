// The event loop on Win32: the main thread's message loop, the hidden window for the loop's own
// messages and raw input, and the windows with their browser views.
#include "shell/windows/event_loop.hpp"

#include "runtime/fatal_failure.hpp"
#include "shell/windows/com.hpp"
#include "shell/windows/win32_support.hpp"
#include "shell/windows/window.hpp"

#include <algorithm>
#include <exception>
#include <utility>

#include <ole2.h>

namespace tressival::shell::windows_backend {
namespace {

// The class is registered once per process; create reuses it when it exists, so a second loop does
// not fail on registration.
constexpr wchar_t message_window_class[] = L"Tressival Message Window";
// The loop's own messages, sent to its hidden window.
constexpr UINT wake_message = WM_APP + 0x10;       // look at the exit request
constexpr UINT menu_event_message = WM_APP + 0x11; // w: the command, l: the window it was chosen in
constexpr UINT reap_message = WM_APP + 0x12;       // release the windows that are gone

// One handler for the whole process, behind its own lock; forward_menu_event copies it under the
// lock and calls the copy after releasing it, so a handler that replaces itself cannot deadlock.
std::mutex menu_handler_lock;
std::function<void(HWND, UINT)> menu_handler;

void forward_menu_event(HWND window, UINT command) {
    std::function<void(HWND, UINT)> handler;
    {
        std::lock_guard lock(menu_handler_lock);
        handler = menu_handler;
    }
    if (handler) {
        handler(window, command);
    }
}

} // namespace

// An empty function turns menu events into no-ops; the destructor installs one before its message
// window goes.
void set_menu_event_handler(std::function<void(HWND, UINT)> handler) {
    std::lock_guard lock(menu_handler_lock);
    menu_handler = std::move(handler);
}

void AcceleratorTables::add(HACCEL table) {
    std::lock_guard lock(lock_);
    tables_.push_back(table);
}

void AcceleratorTables::remove(HACCEL table) {
    std::lock_guard lock(lock_);
    std::erase(tables_, table);
}

// The first table that translates the message ends the search; a true answer tells run to skip
// TranslateMessage and DispatchMessageW for it.
bool AcceleratorTables::translate(MSG& message) {
    std::lock_guard lock(lock_);
    return std::any_of(tables_.begin(), tables_.end(),
                       [&](HACCEL table) { return TranslateAcceleratorW(message.hwnd, table, &message) != 0; });
}

// The static's initialiser runs once, so later calls return the first answer. Each setting call is
// looked up at run time, newest first, so a system lacking one falls through to the next, down to
// unaware.
DpiAwareness make_process_dpi_aware() {
    static const DpiAwareness answer = [] {
        using SetContextFn = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
        if (const auto set = system_function_as<SetContextFn>(L"user32.dll", "SetProcessDpiAwarenessContext")) {
            if (set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) {
                return DpiAwareness::per_monitor_v2;
            }
            if (set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE)) {
                return DpiAwareness::per_monitor;
            }
        }
        using SetAwarenessFn = HRESULT(WINAPI*)(int);
        // The argument SetProcessDpiAwareness takes for per-monitor awareness.
        constexpr int process_per_monitor_dpi_aware = 2;
        if (const auto set = system_function_as<SetAwarenessFn>(L"shcore.dll", "SetProcessDpiAwareness")) {
            if (SUCCEEDED(set(process_per_monitor_dpi_aware))) {
                return DpiAwareness::per_monitor_shcore;
            }
        }
        using SetAwareFn = BOOL(WINAPI*)();
        if (const auto set = system_function_as<SetAwareFn>(L"user32.dll", "SetProcessDPIAware")) {
            if (set()) {
                return DpiAwareness::system;
            }
        }
        return DpiAwareness::unaware;
    }();
    return answer;
}

// closed marks a window that is destroyed or being closed; its record stays in windows_ until a
// reap message removes it.
struct Win32EventLoop::OpenWindow {
    std::unique_ptr<NativeWindow> native; // declared first: the view goes before its window
    std::unique_ptr<View> view;
    bool closed = false;
};

Win32EventLoop::Win32EventLoop(ViewEnvironment environment, ViewMaker make_view)
    : environment_(std::move(environment)), make_view_(std::move(make_view)) {}

// Steps run in order: apartment, window class, message window, raw input, menu handler. Any
// failure returns before later steps run.
Result<std::unique_ptr<Win32EventLoop>, ShellError> Win32EventLoop::create(ViewEnvironment environment,
                                                                          ViewMaker make_view) {
    // The browser engine and drag and drop want the thread in a single-threaded apartment.
    if (const HRESULT com = OleInitialize(nullptr); FAILED(com)) {
        return unexpected(ShellError{"the main thread could not enter a single-threaded apartment: " +
                                     describe_hresult(com)});
    }
    // Heap allocation keeps the loop's address fixed, since the message window stores it as its
    // user data.
    std::unique_ptr<Win32EventLoop> loop(new Win32EventLoop(std::move(environment), std::move(make_view)));

    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    if (!GetClassInfoExW(instance, message_window_class, &existing)) {
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof window_class;
        window_class.lpfnWndProc = &Win32EventLoop::message_procedure;
        window_class.hInstance = instance;
        window_class.lpszClassName = message_window_class;
        if (RegisterClassExW(&window_class) == 0) {
            return unexpected(ShellError{"the event loop's window class could not be registered: " +
                                         last_error_text()});
        }
    }
    // HWND_MESSAGE makes a message-only window that is never shown; loop.get() reaches WM_NCCREATE
    // as lpCreateParams.
    loop->message_window_ = CreateWindowExW(0, message_window_class, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                            instance, loop.get());
    if (loop->message_window_ == nullptr) {
        return unexpected(
            ShellError{"the event loop's message window could not be created: " + last_error_text()});
    }
    loop->set_device_event_filter(DeviceEvents::while_in_foreground);
    // Menu commands are posted, not handled in place, so the sink runs later from this window's
    // procedure; the lambda holds only the handle.
    set_menu_event_handler([target = loop->message_window_](HWND window, UINT command) {
        PostMessageW(target, menu_event_message, command, reinterpret_cast<LPARAM>(window));
    });
    return loop;
}

// The menu handler goes first so no new menu messages are posted; raw input is removed before its
// target window, and clearing the user data sends messages during DestroyWindow to DefWindowProcW
// instead of this loop.
Win32EventLoop::~Win32EventLoop() {
    set_menu_event_handler({});
    close_all();
    if (message_window_ != nullptr) {
        set_device_event_filter(DeviceEvents::never);
        SetWindowLongPtrW(message_window_, GWLP_USERDATA, 0);
        DestroyWindow(message_window_);
    }
}

void Win32EventLoop::set_device_event_filter(DeviceEvents filter) {
    DWORD flags = RIDEV_DEVNOTIFY;
    HWND target = message_window_;
    // Removal must name no target window; always adds RIDEV_INPUTSINK so input arrives even while
    // another process is in front.
    if (filter == DeviceEvents::never) {
        flags = RIDEV_REMOVE;
        target = nullptr;
    } else if (filter == DeviceEvents::always) {
        flags |= RIDEV_INPUTSINK;
    }
    constexpr USHORT generic_desktop = 1;
    constexpr USHORT mouse = 2;
    constexpr USHORT keyboard = 6;
    const RAWINPUTDEVICE devices[] = {{generic_desktop, mouse, flags, target},
                                      {generic_desktop, keyboard, flags, target}};
    // A system that refuses raw input leaves the loop without device events, nothing worse.
    RegisterRawInputDevices(devices, 2, sizeof(RAWINPUTDEVICE));
}

// Closed windows are skipped, so a label can be used again once its window has closed; the first
// open match wins.
HWND Win32EventLoop::window(const std::string& label) const {
    for (const auto& open : windows_) {
        if (!open->closed && open->native->spec().label == label) {
            return open->native->handle();
        }
    }
    return nullptr;
}

// A parent must be a window still open, so windows must be created after their parents.
Result<void, ShellError> Win32EventLoop::create_window(const WindowSpec& spec, const std::optional<WindowIcon>& icon) {
    HWND owner = nullptr;
    if (spec.parent) {
        owner = window(*spec.parent);
        if (owner == nullptr) {
            return unexpected(ShellError{"the parent window `" + *spec.parent + "` of window `" + spec.label +
                                         "` does not exist"});
        }
    }
    auto native = NativeWindow::create(spec, owner, icon);
    if (!native) {
        return unexpected(std::move(native.error()));
    }
    auto open = std::make_unique<OpenWindow>();
    open->native = std::move(*native);
    const HWND handle = open->native->handle();
    // The window is still hidden: where the view cannot be made it goes without having been seen.
    auto view = make_view_(handle, spec, environment_, [this](ShellError error) {
        if (!view_failure_) {
            view_failure_ = std::move(error);
        }
        exit(101);
    });
    if (!view) {
        return unexpected(std::move(view.error()));
    }
    open->view = std::move(*view);
    // This raw pointer stays valid after the record moves into windows_: the record lives on the
    // heap and is freed only when reaped after its window is closed.
    OpenWindow* kept = open.get();
    open->native->set_handlers(NativeWindow::Handlers{
        .resized = [kept](RECT client) { kept->view->fit(client); },
        .menu_command = [handle](UINT command) { forward_menu_event(handle, command); },
        .destroyed = [this, handle] { window_destroyed(handle); },
    });
    // The record is stored before the window is shown, so handlers the showing triggers find it;
    // the view is then fitted to the client area as it is once shown.
    windows_.push_back(std::move(open));
    kept->native->show();
    RECT client{};
    GetClientRect(handle, &client);
    kept->view->fit(client);
    return {};
}

// Every open record with this handle is marked closed and its view closed.
void Win32EventLoop::window_destroyed(HWND handle) {
    for (const auto& open : windows_) {
        if (!open->closed && open->native->handle() == handle) {
            open->closed = true;
            open->view->close();
        }
    }
    // The window's own procedure is still running: its record goes once the message is done.
    PostMessageW(message_window_, reap_message, 0, 0);
    // With no open window left the loop exits with 0: of two windows, the first destroyed leaves
    // the loop running, the second ends it.
    if (std::none_of(windows_.begin(), windows_.end(), [](const auto& open) { return !open->closed; })) {
        exit(0);
    }
}

void Win32EventLoop::close_all() {
    for (const auto& open : windows_) {
        if (!open->closed) {
            open->closed = true;
            open->view->close();
        }
    }
    // Clearing destroys each record, the view before its native window.
    windows_.clear();
}

// Only flags are set here; the posted wake message makes GetMessageW return, so run checks
// exit_requested_. A later call overwrites the code, so exit(0) after exit(101) leaves 0.
void Win32EventLoop::exit(int code) {
    exit_code_ = code;
    exit_requested_ = true;
    if (message_window_ != nullptr) {
        PostMessageW(message_window_, wake_message, 0, 0);
    }
}

// on_start runs before the first message is read. The loop ends on an exit request or on the quit
// message, which sets the code to 0.
int Win32EventLoop::run(std::function<void()> on_start) {
    on_start();
    MSG message{};
    while (!exit_requested_) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == -1) {
            runtime::fail("the event loop could not read its messages: " + last_error_text());
        }
        if (got == 0) {
            exit_code_ = 0; // the quit message
            break;
        }
        if (!accelerators_.translate(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // A failure taken from dispatching is rethrown from run itself, after the windows are
        // closed.
        if (std::exception_ptr failure = take_dispatch_failure()) {
            close_all();
            std::rethrow_exception(failure);
        }
    }
    close_all();
    // A view failure goes to runtime::fail instead of returning the 101 code.
    if (view_failure_) {
        runtime::fail("Failed to setup app: " + view_failure_->debug_description());
    }
    return exit_code_;
}

LRESULT CALLBACK Win32EventLoop::message_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    // WM_NCCREATE comes before the messages this procedure handles; it stores the loop pointer.
    // Messages before it, or after the destructor clears the data, go to DefWindowProcW.
    if (message == WM_NCCREATE) {
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams));
    }
    auto* loop = reinterpret_cast<Win32EventLoop*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (loop == nullptr) {
        return DefWindowProcW(window, message, w, l);
    }
    switch (message) {
    case wake_message:
        return 0;
    case menu_event_message:
        // The window is found by handle and its label passed to menu_sink_; a window reaped after
        // the post is not found, so nothing is delivered.
        guard_dispatch([&] {
            const auto from = reinterpret_cast<HWND>(l);
            for (const auto& open : loop->windows_) {
                if (open->native->handle() == from && loop->menu_sink_) {
                    loop->menu_sink_(open->native->spec().label, static_cast<UINT>(w));
                }
            }
        });
        return 0;
    case reap_message:
        // A record is freed only once it is closed and its native window reports no handle; this
        // runs outside that window's procedure.
        std::erase_if(loop->windows_,
                      [](const auto& open) { return open->closed && open->native->handle() == nullptr; });
        return 0;
    default:
        // Raw input too: the system releases its buffers in the default handling.
        return DefWindowProcW(window, message, w, l);
    }
}

} // namespace tressival::shell::windows_backend
