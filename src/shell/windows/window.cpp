// Native top-level windows on Win32.
#include "shell/windows/window.hpp"

#include "shell/windows/com.hpp"
#include "shell/windows/win32_support.hpp"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include <shobjidl.h>

namespace tressival::shell::windows_backend {
namespace {

// Every NativeWindow is made with this one class name. register_window_class registers it once per
// process, and later calls reuse that registration.
constexpr wchar_t window_class_name[] = L"Tressival Window";
// The identifier of the program's icon group among its resources.
constexpr WORD program_icon_resource = 32512;
// DwmSetWindowAttribute's switch for a dark title bar (Windows 10 20H1 and later).
constexpr DWORD dwm_use_immersive_dark_mode = 20;

using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
using EnableNonClientDpiScalingFn = BOOL(WINAPI*)(HWND);
using DwmSetWindowAttributeFn = HRESULT(WINAPI*)(HWND, DWORD, const void*, DWORD);

// The executable's own module handle. GetClassInfoExW, RegisterClassExW and CreateWindowExW must
// all get the same instance so that the class lookups match.
HINSTANCE program_instance() {
    return GetModuleHandleW(nullptr);
}

// The program's icon from its linked resources at the system's size, or none in a program without one.
HICON program_icon(int size_metric) {
    // The side comes from a system metric, such as SM_CXICON for the big icon. With LR_SHARED the
    // system owns the handle, so these icons are never destroyed here, unlike icon_.
    const int side = GetSystemMetrics(size_metric);
    return static_cast<HICON>(LoadImageW(program_instance(), MAKEINTRESOURCEW(program_icon_resource), IMAGE_ICON,
                                         side, side, LR_DEFAULTCOLOR | LR_SHARED));
}

// The function is idempotent. When the class already exists it returns success and keeps the
// procedure and icons from the first registration.
Result<void, ShellError> register_window_class(WNDPROC procedure) {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    if (GetClassInfoExW(program_instance(), window_class_name, &existing)) {
        return {};
    }
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = program_instance();
    window_class.hIcon = program_icon(SM_CXICON);
    window_class.hIconSm = program_icon(SM_CXSMICON);
    window_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // the standard arrow
    window_class.lpszClassName = window_class_name;
    if (RegisterClassExW(&window_class) == 0) {
        return unexpected(ShellError{"the window class could not be registered: " + last_error_text()});
    }
    return {};
}

// A native icon of the RGBA image: a top-down 32-bit colour bitmap with its alpha, and an empty mask.
HICON icon_from_rgba(const WindowIcon& icon) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = static_cast<LONG>(icon.width);
    // A negative height makes the DIB top-down, so the first four bytes of rgba are the top-left
    // pixel.
    info.bmiHeader.biHeight = -static_cast<LONG>(icon.height);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP colour = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (colour == nullptr) {
        return nullptr;
    }
    // A 32-bit DIB stores pixels as blue, green, red, alpha, so red and blue swap places. For
    // example, RGBA bytes (10, 20, 30, 255) are written as (30, 20, 10, 255).
    auto* out = static_cast<std::uint8_t*>(bits);
    for (std::size_t at = 0; at < icon.rgba.size(); at += 4) {
        out[at] = icon.rgba[at + 2];
        out[at + 1] = icon.rgba[at + 1];
        out[at + 2] = icon.rgba[at];
        out[at + 3] = icon.rgba[at + 3];
    }
    // Monochrome rows are padded to 16 bits.
    const std::size_t mask_row = (static_cast<std::size_t>(icon.width) + 15) / 16 * 2;
    // For a 20-pixel-wide icon, (20 + 15) / 16 * 2 gives 4 bytes per row, so a 20×20 icon needs 80
    // zero bytes. An all-zero mask leaves transparency to the colour bitmap's alpha.
    const std::vector<std::uint8_t> clear(mask_row * icon.height, 0);
    HBITMAP mask = CreateBitmap(static_cast<int>(icon.width), static_cast<int>(icon.height), 1, 1, clear.data());
    HICON made = nullptr;
    if (mask != nullptr) {
        // TRUE marks an icon rather than a cursor, so the two hotspot fields are ignored. Both
        // bitmaps are deleted after the icon is made, and only the returned icon is kept.
        ICONINFO parts{TRUE, 0, 0, mask, colour};
        made = CreateIconIndirect(&parts);
        DeleteObject(mask);
    }
    // The colour bitmap is deleted on every path after its creation, including when the mask could
    // not be made and null is returned.
    DeleteObject(colour);
    return made;
}

// Leaves the window out of the taskbar; where the shell's taskbar is not there, nothing changes.
void remove_taskbar_button(HWND window) {
    ITaskbarList* taskbar = nullptr;
    if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList,
                                reinterpret_cast<void**>(&taskbar)))) {
        return;
    }
    // DeleteTab is only attempted after HrInit succeeds. Otherwise the taskbar button stays.
    if (SUCCEEDED(taskbar->HrInit())) {
        taskbar->DeleteTab(window);
    }
    // The interface is released whether or not HrInit succeeded.
    taskbar->Release();
}

// The system theme leaves the title bar as the system draws it. Where dwmapi lacks the function,
// light and dark also change nothing, and a failing call is ignored.
void apply_theme(HWND window, WindowSpec::Theme theme) {
    if (theme == WindowSpec::Theme::system) {
        return;
    }
    const auto set_attribute = system_function_as<DwmSetWindowAttributeFn>(L"dwmapi.dll", "DwmSetWindowAttribute");
    if (set_attribute != nullptr) {
        // The attribute is passed as a BOOL, so its size is sizeof(BOOL), not that of bool.
        const BOOL dark = theme == WindowSpec::Theme::dark;
        set_attribute(window, dwm_use_immersive_dark_mode, &dark, sizeof dark);
    }
}

} // namespace

int physical_pixels(double logical, UINT dpi) {
    // For example, 800 logical pixels at 144 DPI become 1200, and 101 at 120 DPI becomes 126.25,
    // which rounds to 126.
    return static_cast<int>(std::lround(logical * static_cast<double>(dpi) / 96.0));
}

UINT monitor_dpi(HMONITOR monitor) {
    const auto get_dpi = system_function_as<GetDpiForMonitorFn>(L"shcore.dll", "GetDpiForMonitor");
    UINT x = 0;
    UINT y = 0;
    constexpr int effective_dpi = 0; // MDT_EFFECTIVE_DPI
    // 96 is returned when shcore lacks the function, when no monitor is given, when the call fails
    // or when it reports 0. Only the horizontal DPI is used.
    if (get_dpi == nullptr || monitor == nullptr || FAILED(get_dpi(monitor, effective_dpi, &x, &y)) || x == 0) {
        return USER_DEFAULT_SCREEN_DPI;
    }
    return x;
}

SIZE outer_size(SIZE client, DWORD style, DWORD ex_style, UINT dpi) {
    RECT rect{0, 0, client.cx, client.cy};
    const auto adjust =
        system_function_as<AdjustWindowRectExForDpiFn>(L"user32.dll", "AdjustWindowRectExForDpi");
    // The fallback measures the frame at the system DPI rather than at `dpi`. Both calls are told
    // there is no menu bar.
    if (adjust == nullptr || !adjust(&rect, style, FALSE, ex_style, dpi)) {
        AdjustWindowRectEx(&rect, style, FALSE, ex_style);
    }
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

// WS_SYSMENU is always set. Fullscreen or undecorated windows become popups with no caption, and
// then `resizable` has no effect. The minimize and maximize boxes follow the definition in every
// case.
WindowStyles window_styles(const WindowSpec& spec) {
    DWORD style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_SYSMENU;
    if (spec.fullscreen || !spec.decorations) {
        style |= WS_POPUP;
    } else {
        style |= WS_OVERLAPPED | WS_CAPTION;
        if (spec.resizable) {
            style |= WS_THICKFRAME;
        }
    }
    if (spec.minimizable) {
        style |= WS_MINIMIZEBOX;
    }
    if (spec.maximizable) {
        style |= WS_MAXIMIZEBOX;
    }
    DWORD ex_style = 0;
    if (spec.always_on_top) {
        ex_style |= WS_EX_TOPMOST;
    }
    if (!spec.focusable) {
        // With WS_EX_NOACTIVATE, clicking the window does not activate it.
        ex_style |= WS_EX_NOACTIVATE;
    }
    return {style, ex_style};
}

// The constructor is private. Windows are only built through create, which also makes the native
// handle.
NativeWindow::NativeWindow(WindowSpec spec) : spec_(std::move(spec)) {}

// handlers_ is cleared first, so the WM_DESTROY that DestroyWindow sends reaches no handler.
// window_ is already null when the system destroyed the window earlier, because procedure clears
// it at WM_NCDESTROY.
NativeWindow::~NativeWindow() {
    if (window_ != nullptr) {
        handlers_ = {};
        DestroyWindow(window_);
    }
    if (icon_ != nullptr) {
        DestroyIcon(icon_);
    }
    if (background_ != nullptr) {
        DeleteObject(background_);
    }
}

Result<std::unique_ptr<NativeWindow>, ShellError> NativeWindow::create(const WindowSpec& spec, HWND owner,
                                                                      const std::optional<WindowIcon>& icon) {
    if (auto registered = register_window_class(&NativeWindow::procedure); !registered) {
        return unexpected(std::move(registered.error()));
    }
    // The object is made with plain new because std::make_unique cannot reach the private
    // constructor.
    std::unique_ptr<NativeWindow> window(new NativeWindow(spec));
    const auto [style, ex_style] = window_styles(spec);

    // The size is worked out for the monitor the window opens on: the one at its position, or the
    // primary one where the system places it.
    POINT position{CW_USEDEFAULT, CW_USEDEFAULT};
    HMONITOR monitor = nullptr;
    // Only a position with both x and y counts. A definition with only one of them is placed by
    // the system. The logical values are used directly as a screen point to pick the monitor.
    if (spec.x && spec.y) {
        monitor = MonitorFromPoint(POINT{static_cast<LONG>(std::lround(*spec.x)), static_cast<LONG>(std::lround(*spec.y))},
                                   MONITOR_DEFAULTTONEAREST);
    } else {
        monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    }
    const UINT dpi = monitor_dpi(monitor);
    // For example, an 800×600 definition on a 144 DPI monitor asks for a 1200×900 client area,
    // grown by the frame of its styles.
    SIZE outer = outer_size(SIZE{physical_pixels(spec.width, dpi), physical_pixels(spec.height, dpi)}, style,
                            ex_style, dpi);
    MONITORINFO area{};
    area.cbSize = sizeof area;
    const bool have_area = GetMonitorInfoW(monitor, &area) != 0;
    // When the monitor's area is unknown, a fullscreen window falls through to an explicit
    // position or keeps the system's. It also keeps its computed size.
    if (spec.fullscreen && have_area) {
        position = POINT{area.rcMonitor.left, area.rcMonitor.top};
        outer = SIZE{area.rcMonitor.right - area.rcMonitor.left, area.rcMonitor.bottom - area.rcMonitor.top};
    } else if (spec.x && spec.y) {
        position = POINT{physical_pixels(*spec.x, dpi), physical_pixels(*spec.y, dpi)};
    } else if (spec.center && have_area) {
        // The window is centred in the work area, which leaves out the taskbar. For example, a
        // work area 1920 wide and a window 1216 wide give a left edge of 352.
        position = POINT{area.rcWork.left + (area.rcWork.right - area.rcWork.left - outer.cx) / 2,
                         area.rcWork.top + (area.rcWork.bottom - area.rcWork.top - outer.cy) / 2};
    }

    const std::wstring title = widen(spec.title);
    // window.get() travels as the creation parameter. procedure binds it at WM_NCCREATE, so
    // messages sent during CreateWindowExW already reach this object.
    HWND made = CreateWindowExW(ex_style, window_class_name, title.c_str(), style, position.x, position.y, outer.cx,
                                outer.cy, owner, nullptr, program_instance(), window.get());
    if (made == nullptr) {
        return unexpected(ShellError{"the window `" + spec.label +
                                     "` could not be created: " + last_error_text()});
    }
    // Placed by the system on another monitor than the primary one, the window takes that one's DPI.
    if (!spec.fullscreen && window->dpi() != dpi) {
        const UINT actual = window->dpi();
        outer = outer_size(SIZE{physical_pixels(spec.width, actual), physical_pixels(spec.height, actual)}, style,
                           ex_style, actual);
        SetWindowPos(made, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (!spec.closable) {
        // Greying the menu item only changes the menu. handle also refuses SC_CLOSE and WM_CLOSE,
        // which covers Alt+F4.
        EnableMenuItem(GetSystemMenu(made, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    }
    apply_theme(made, spec.theme);
    if (icon && icon->valid()) {
        window->icon_ = icon_from_rgba(*icon);
        if (window->icon_ != nullptr) {
            // One image serves both sizes, and the system scales it.
            SendMessageW(made, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(window->icon_));
            SendMessageW(made, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(window->icon_));
        }
    }
    if (spec.background_color) {
        const auto& c = *spec.background_color;
        // The brush belongs to this object. WM_ERASEBKGND fills with it, and the destructor
        // deletes it.
        window->background_ = CreateSolidBrush(RGB(c.red, c.green, c.blue));
    }
    return window;
}

void NativeWindow::show() {
    if (!spec_.visible || window_ == nullptr) {
        return;
    }
    // The window is shown without activation unless focus is asked for and allowed. Maximizing
    // takes precedence, and a fullscreen window is never shown maximized.
    int command = SW_SHOWNOACTIVATE;
    if (spec_.maximized && !spec_.fullscreen) {
        command = SW_SHOWMAXIMIZED;
    } else if (spec_.focus && spec_.focusable) {
        command = SW_SHOW;
    }
    ShowWindow(window_, command);
    if (spec_.always_on_bottom) {
        // This sends the window to the bottom once. WM_WINDOWPOSCHANGING keeps it there on later
        // z-order changes.
        SetWindowPos(window_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    if (spec_.skip_taskbar) {
        remove_taskbar_button(window_);
    }
    UpdateWindow(window_);
}

UINT NativeWindow::dpi() const {
    const auto for_window = system_function_as<GetDpiForWindowFn>(L"user32.dll", "GetDpiForWindow");
    if (for_window != nullptr) {
        // GetDpiForWindow returns 0 for a handle it cannot use. The nearest monitor's DPI is then
        // taken instead.
        if (const UINT dpi = for_window(window_); dpi != 0) {
            return dpi;
        }
    }
    return monitor_dpi(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST));
}

void NativeWindow::min_max_info(MINMAXINFO& info) const {
    // The tracking sizes are outer sizes, so the frame is added to each logical limit. For
    // example, min_width 400 at 120 DPI gives 500 plus the frame width. Limits that are not set
    // keep the system's values.
    const UINT dpi = this->dpi();
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE));
    const auto ex_style = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE));
    const auto limit = [&](const std::optional<double>& width, const std::optional<double>& height, POINT& size) {
        // The outer size of an empty client area is the thickness of the frame alone.
        const SIZE frame = outer_size(SIZE{0, 0}, style, ex_style, dpi);
        if (width) {
            size.x = physical_pixels(*width, dpi) + frame.cx;
        }
        if (height) {
            size.y = physical_pixels(*height, dpi) + frame.cy;
        }
    };
    limit(spec_.min_width, spec_.min_height, info.ptMinTrackSize);
    limit(spec_.max_width, spec_.max_height, info.ptMaxTrackSize);
}

LRESULT CALLBACK NativeWindow::procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<NativeWindow*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        // Per-monitor awareness of the first version scales the frame only when asked.
        if (const auto scale = system_function_as<EnableNonClientDpiScalingFn>(L"user32.dll", "EnableNonClientDpiScaling")) {
            scale(window);
        }
    }
    // Messages that arrive before WM_NCCREATE, and after WM_NCDESTROY, find no object and get only
    // default processing.
    auto* self = reinterpret_cast<NativeWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) {
        return DefWindowProcW(window, message, w, l);
    }
    LRESULT result = 0;
    bool handled = false;
    // A handler that throws leaves `handled` false, so default processing still answers the
    // message. The failure is kept for the loop.
    guard_dispatch([&] {
        result = self->handle(message, w, l);
        handled = true;
    });
    if (message == WM_NCDESTROY) {
        // Detaching after the handler runs keeps the destructor from calling DestroyWindow on a
        // handle that is already gone.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self->window_ = nullptr;
    }
    return handled ? result : DefWindowProcW(window, message, w, l);
}

LRESULT NativeWindow::handle(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
    case WM_SIZE:
        // Minimizing is skipped because the client area then measures 0×0.
        if (w != SIZE_MINIMIZED && handlers_.resized) {
            RECT client{};
            GetClientRect(window_, &client);
            handlers_.resized(client);
        }
        return 0;
    case WM_DPICHANGED: {
        // The system's suggestion keeps the client area's logical size at the new DPI.
        const RECT* suggested = reinterpret_cast<const RECT*>(l);
        SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_GETMINMAXINFO:
        min_max_info(*reinterpret_cast<MINMAXINFO*>(l));
        return 0;
    case WM_COMMAND:
        // A menu item (high word 0) or an accelerator (1); controls send their own window in `l`.
        if (l == 0 && HIWORD(w) <= 1) {
            if (handlers_.menu_command) {
                handlers_.menu_command(LOWORD(w));
            }
            return 0;
        }
        break;
    case WM_SYSCOMMAND:
        // The low four bits of the command are used by the system, so they are masked off before
        // comparing.
        if ((w & 0xFFF0) == SC_CLOSE && !spec_.closable) {
            return 0;
        }
        break;
    case WM_CLOSE:
        if (spec_.closable) {
            DestroyWindow(window_);
        }
        // Returning 0 without destroying stops default processing from closing a window that is
        // not closable.
        return 0;
    case WM_DESTROY:
        if (handlers_.destroyed) {
            // The handler runs while the window and its children still exist.
            handlers_.destroyed();
        }
        return 0;
    case WM_ERASEBKGND:
        if (background_ != nullptr) {
            RECT client{};
            GetClientRect(window_, &client);
            FillRect(reinterpret_cast<HDC>(w), &client, background_);
            // A non-zero result tells the system the background is erased. Without a brush,
            // default processing erases with the class brush, and the class registers none.
            return 1;
        }
        break;
    case WM_WINDOWPOSCHANGING:
        if (spec_.always_on_bottom) {
            auto* position = reinterpret_cast<WINDOWPOS*>(l);
            // Only moves that change the z-order are redirected to the bottom. Pure moves and
            // resizes pass unchanged.
            if ((position->flags & SWP_NOZORDER) == 0) {
                position->hwndInsertAfter = HWND_BOTTOM;
            }
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(window_, message, w, l);
}

} // namespace tressival::shell::windows_backend
