#pragma once

#include "runtime/result.hpp"
#include "shell/errors.hpp"
#include "shell/window_spec.hpp"

#include <functional>
#include <memory>
#include <optional>

#include <windows.h>

// Native top-level windows: the settings of a window definition that Win32 can express, sized by the
// DPI of the monitor they open on.
namespace tressival::shell::windows_backend {

// Logical pixels to physical ones at `dpi`, rounded to the nearest pixel.
int physical_pixels(double logical, UINT dpi);

// The effective DPI of a monitor; 96 where the system cannot say.
UINT monitor_dpi(HMONITOR monitor);

// The outer size of a window whose client area is `client` at `dpi`, with the frame of its styles.
SIZE outer_size(SIZE client, DWORD style, DWORD ex_style, UINT dpi);

// The styles a definition asks for.
struct WindowStyles {
    DWORD style;
    DWORD ex_style;
};
WindowStyles window_styles(const WindowSpec& spec);

class NativeWindow {
  public:
    // What the window tells its owner, on the loop's thread.
    struct Handlers {
        std::function<void(RECT client_area)> resized;
        std::function<void(UINT command)> menu_command; // a menu item or an accelerator
        std::function<void()> destroyed;               // the window is going; it still exists
    };

    // A hidden window with the definition's settings and icon, owned by `owner` when there is one.
    static Result<std::unique_ptr<NativeWindow>, ShellError> create(const WindowSpec& spec, HWND owner,
                                                                   const std::optional<WindowIcon>& icon);

    NativeWindow(const NativeWindow&) = delete;
    NativeWindow& operator=(const NativeWindow&) = delete;
    // Destroys the window if it still exists, without telling the handlers.
    ~NativeWindow();

    HWND handle() const { return window_; }
    const WindowSpec& spec() const { return spec_; }
    void set_handlers(Handlers handlers) { handlers_ = std::move(handlers); }

    // Shows the window as the definition asks (or leaves it hidden).
    void show();

  private:
    explicit NativeWindow(WindowSpec spec);
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT handle(UINT message, WPARAM w, LPARAM l);
    void min_max_info(MINMAXINFO& info) const;
    UINT dpi() const;

    WindowSpec spec_;
    HWND window_ = nullptr;
    HICON icon_ = nullptr;  // made from the definition's image; the window's small and big icon
    HBRUSH background_ = nullptr;
    Handlers handlers_;
};

} // namespace tressival::shell::windows_backend
