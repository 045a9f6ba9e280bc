// The Win32 backend's loop and windows on their own, under Wine on the suite's display, with views
// that only record what the loop asks of them.
#include "runtime/fatal_failure.hpp"
#include "shell/platform.hpp"
#include "shell/windows/event_loop.hpp"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tressival::shell::windows_backend {
namespace {

// Every loop here gets the same profile identifier; only the fixed runtime folder varies, and it
// stays unset unless a case gives one.
ViewEnvironment environment(std::optional<std::filesystem::path> fixed_runtime_folder = std::nullopt) {
    ViewEnvironment made;
    made.profile_identifier = "com.example.tressival.win";
    made.fixed_runtime_folder = std::move(fixed_runtime_folder);
    return made;
}

// What the loop asked of the views.
struct ViewLog {
    std::vector<std::string> made;   // labels, in order
    std::vector<std::string> closed; // labels, in order
    std::vector<SIZE> fitted;        // client sizes
    // Set by a test to make every later `fit` fail after recording its size, so a failure raised
    // inside a window message can be checked.
    bool fail_to_fit = false;
    std::function<void(ShellError)> failed; // the last view's failure report
};

// A view that draws nothing: it records each fit as the client rectangle's width and height, and
// each close by its label, into a log that the fixture owns and that must outlive the view.
class RecordingView final : public View {
  public:
    RecordingView(ViewLog& log, std::string label) : log_(log), label_(std::move(label)) {}
    void fit(RECT client) override {
        // A client rectangle {10, 20, 330, 220} is recorded as 320 by 200.
        log_.fitted.push_back(SIZE{client.right - client.left, client.bottom - client.top});
        if (log_.fail_to_fit) {
            runtime::fail("the view could not follow its window");
        }
    }
    void close() override { log_.closed.push_back(label_); }

  private:
    ViewLog& log_;
    std::string label_;
};

// Holds one loop at a time; tests that run several cases reset `loop_` at the end of each, so the
// next case starts with a new loop and its own windows.
class Win32EventLoopTest : public ::testing::Test {
  protected:
    // The factory either refuses every view with the given message, or records the label, keeps
    // the failure callback in the log and hands back a recording view. Menu events reach
    // `menu_events_` as the window's label and the command.
    void make_loop(std::optional<std::string> refuse_view = std::nullopt) {
        auto made = Win32EventLoop::create(
            environment(),
            [this, refuse_view](HWND, const WindowSpec& spec, const ViewEnvironment&,
                                std::function<void(ShellError)> failed)
                -> Result<std::unique_ptr<View>, ShellError> {
                if (refuse_view) {
                    return unexpected(ShellError{*refuse_view});
                }
                log_.made.push_back(spec.label);
                log_.failed = std::move(failed);
                return std::make_unique<RecordingView>(log_, spec.label);
            });
        ASSERT_TRUE(made) << made.error().message;
        loop_ = std::move(*made);
        loop_->on_menu_event([this](const std::string& window, UINT command) {
            menu_events_.emplace_back(window, command);
        });
    }

    // Makes the window, or fails the test and ends the loop (which would otherwise wait for ever).
    bool create(const WindowSpec& spec, const std::optional<WindowIcon>& icon = std::nullopt) {
        auto made = loop_->create_window(spec, icon);
        if (!made) {
            ADD_FAILURE() << "window `" << spec.label << "`: " << made.error().message;
            loop_->exit(1);
        }
        return made.has_value();
    }

    // Every test window is 320 by 200 and titled with a fixed prefix and its label, so
    // `own_window_titled` can find it by label; `parent` names another window's label.
    static WindowSpec window(std::string label, std::optional<std::string> parent = std::nullopt) {
        WindowSpec spec;
        spec.label = label;
        spec.title = "truss test " + label;
        spec.parent = std::move(parent);
        spec.width = 320;
        spec.height = 200;
        return spec;
    }

    std::unique_ptr<Win32EventLoop> loop_;
    // Reset with `log_ = {}` where a test runs several cases, since `closed` is compared whole.
    ViewLog log_;
    std::vector<std::pair<std::string, UINT>> menu_events_;
};

// A window of this process with the title: the tests of other processes share the desktop.
HWND own_window_titled(const std::wstring& title) {
    // EnumWindows takes a plain function, so the title and the result travel through the LPARAM as
    // a pointer to this.
    struct Search {
        const std::wstring* title;
        HWND found;
    } search{&title, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            wchar_t text[256];
            const int length = GetWindowTextW(window, text, 256);
            // Windows of other processes with the same title are skipped; the title is compared
            // whole, over the length GetWindowTextW reports.
            if (process == GetCurrentProcessId() && *s->title == std::wstring(text, static_cast<std::size_t>(length))) {
                s->found = window;
                // FALSE stops the enumeration at the first match.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The first call asks only for the count, the second for the devices; a second call that fails
// (-1) yields an empty list.
std::vector<RAWINPUTDEVICE> registered_raw_input() {
    UINT count = 0;
    GetRegisteredRawInputDevices(nullptr, &count, sizeof(RAWINPUTDEVICE));
    std::vector<RAWINPUTDEVICE> devices(count);
    if (count != 0) {
        const UINT got = GetRegisteredRawInputDevices(devices.data(), &count, sizeof(RAWINPUTDEVICE));
        devices.resize(got == static_cast<UINT>(-1) ? 0 : got);
    }
    return devices;
}

// The cases run in order on one loop: the first reads the registration the loop made on its own,
// and each later case sets a filter first. `never` must leave nothing registered. The others must
// register the mouse and the keyboard, aimed at the loop's message window, with the input sink
// flag only for `always`.
TEST_F(Win32EventLoopTest, RawMouseAndKeyboardInputGoToTheMessageWindowAsTheFilterSays) {
    make_loop();
    struct Case {
        const char* name;
        std::optional<DeviceEvents> filter; // none: as the loop registers it when it is made
        DWORD flags;
        bool registered;
    };
    constexpr DWORD devnotify = 0x00002000; // RIDEV_DEVNOTIFY
    constexpr DWORD inputsink = 0x00000100; // RIDEV_INPUTSINK
    const Case cases[] = {
        {"when made", std::nullopt, devnotify, true},
        {"always", DeviceEvents::always, devnotify | inputsink, true},
        {"in the foreground", DeviceEvents::while_in_foreground, devnotify, true},
        {"never", DeviceEvents::never, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.filter) {
            loop_->set_device_event_filter(*c.filter);
        }
        const auto devices = registered_raw_input();
        if (!c.registered) {
            EXPECT_TRUE(devices.empty());
            continue;
        }
        // Exactly two entries, checked below in the order mouse then keyboard.
        ASSERT_EQ(devices.size(), 2u);
        const std::array<std::pair<USHORT, USHORT>, 2> expected{{{1, 2}, {1, 6}}}; // mouse, keyboard
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(devices[i].usUsagePage, expected[i].first);
            EXPECT_EQ(devices[i].usUsage, expected[i].second);
            EXPECT_EQ(devices[i].dwFlags, c.flags);
            EXPECT_EQ(devices[i].hwndTarget, loop_->message_window());
        }
    }
}

// Records the keys and commands a window's procedure receives, then hands them on.
struct WindowSpy {
    // Static so the plain window procedure can reach them; only one window can be watched at a
    // time, and watching another drops what was seen.
    static inline WNDPROC original = nullptr;
    static inline std::vector<std::pair<UINT, WPARAM>> seen;
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
        if (message == WM_KEYDOWN || message == WM_CHAR || message == WM_COMMAND) {
            // For a command, only the low word, the command identifier, is kept; for keys and
            // characters, the whole WPARAM, which is the key or character code.
            seen.emplace_back(message, message == WM_COMMAND ? LOWORD(w) : w);
        }
        // Every message, recorded or not, goes on to the procedure that was there before, so the
        // window behaves as it did.
        return CallWindowProcW(original, window, message, w, l);
    }
    static void watch(HWND window) {
        seen.clear();
        // SetWindowLongPtrW returns the procedure it replaces, which `procedure` hands each
        // message on to.
        original = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowSpy::procedure)));
    }
};

// A press and then a release, as a keystroke arrives in the queue.
void post_key(HWND window, WPARAM key) {
    PostMessageW(window, WM_KEYDOWN, key, 1);
    PostMessageW(window, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
}

// Each case gets a new loop and a new F5 table, added to the loop only in the first case. With the
// table, F5 must become a command sent to the window and a menu event for `main`, and never reach
// the window as a key. F6 and 'A' pass through, and the key-down for 'A' is translated into the
// character 'a'.
TEST_F(Win32EventLoopTest, TheHookTurnsAcceleratorKeysIntoMenuEventsAndDispatchesTheRest) {
    constexpr WORD reload = 0x4242;
    struct Case {
        const char* name;
        bool with_table;
        std::vector<std::pair<std::string, UINT>> menu_events;
        std::vector<std::pair<UINT, WPARAM>> seen;
    };
    const Case cases[] = {
        // F5 is the table's key: the window gets its command, never the key. F6 and "A" are not:
        // they are translated (the character) and dispatched.
        {"with a table", true, {{"main", reload}},
         {{WM_COMMAND, reload}, {WM_KEYDOWN, VK_F6}, {WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}}},
        {"without one", false, {},
         {{WM_KEYDOWN, VK_F5}, {WM_KEYDOWN, VK_F6}, {WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make_loop();
        menu_events_.clear();
        // F5 as a virtual key with no modifier, mapped to the `reload` command.
        ACCEL keys[] = {{FVIRTKEY, VK_F5, reload}};
        HACCEL table = CreateAcceleratorTableW(keys, 1);
        if (c.with_table) {
            loop_->accelerators().add(table);
        }
        const int code = loop_->run([&] {
            if (!create(window("main"))) {
                return;
            }
            HWND main = loop_->window("main");
            WindowSpy::watch(main);
            post_key(main, VK_F5);
            post_key(main, VK_F6);
            post_key(main, 'A');
            // A timer fires only once the queue is empty: after the keys, the characters made of them and
            // the menu events sent on.
            SetTimer(main, 1, USER_TIMER_MINIMUM, [](HWND timed, UINT, UINT_PTR id, DWORD) {
                KillTimer(timed, id);
                PostMessageW(timed, WM_CLOSE, 0, 0);
            });
        });
        EXPECT_EQ(code, 0);
        EXPECT_EQ(menu_events_, c.menu_events);
        EXPECT_EQ(WindowSpy::seen, c.seen);
        // The table is taken off the loop before it is destroyed, and the loop is dropped so the
        // next case builds its own.
        loop_->accelerators().remove(table);
        DestroyAcceleratorTable(table);
        loop_.reset();
    }
}

// On a quit message, whether posted to the queue or to the thread, the run returns 0 rather than
// the message's code, and both views close in the order they were made. Closing both windows
// closes the views in the order of the closes, two before one; only `exit` sets the code.
// Afterwards no window of this process has the first window's title.
TEST_F(Win32EventLoopTest, TheLoopEndsOnTheQuitMessageTheLastCloseOrAnExitWithItsCode) {
    struct Case {
        const char* name;
        std::function<void(Win32EventLoop&)> act; // after two windows are made
        int code;
        std::vector<std::string> closed;
    };
    const Case cases[] = {
        {"quit message", [](Win32EventLoop&) { PostQuitMessage(3); }, 0, {"one", "two"}},
        {"quit message to the thread",
         [](Win32EventLoop&) { PostThreadMessageW(GetCurrentThreadId(), WM_QUIT, 0, 0); }, 0, {"one", "two"}},
        {"both windows closed",
         [](Win32EventLoop& loop) {
             PostMessageW(loop.window("two"), WM_CLOSE, 0, 0);
             PostMessageW(loop.window("one"), WM_CLOSE, 0, 0);
         },
         0, {"two", "one"}},
        {"exit with a code", [](Win32EventLoop& loop) { loop.exit(7); }, 7, {"one", "two"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log would otherwise carry the closes of the case before.
        log_ = {};
        make_loop();
        const int code = loop_->run([&] {
            if (!create(window("one"))) {
                return;
            }
            if (!create(window("two"))) {
                return;
            }
            c.act(*loop_);
        });
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(log_.closed, c.closed);
        EXPECT_EQ(own_window_titled(L"truss test one"), nullptr);
        loop_.reset();
    }
}

// The first window is destroyed directly, not through WM_CLOSE; the code 5 comes back only if that
// close did not already end the run.
TEST_F(Win32EventLoopTest, ClosingOneOfTwoWindowsKeepsTheLoopRunning) {
    make_loop();
    bool second_still_there = false;
    const int code = loop_->run([&] {
        if (!create(window("one"))) {
                return;
            }
        if (!create(window("two"))) {
                return;
            }
        DestroyWindow(loop_->window("one"));
        second_still_there = loop_->window("two") != nullptr;
        loop_->exit(5);
    });
    EXPECT_TRUE(second_still_there);
    EXPECT_EQ(code, 5) << "the first close ended the loop";
}

// The view's fit fails while the loop dispatches WM_SIZE. The run must end by throwing that
// failure with its message, and the window's view must still be closed on the way out.
TEST_F(Win32EventLoopTest, AFailureInAWindowsHandlerIsRaisedOnTheLoopAfterTheDispatch) {
    make_loop();
    try {
        loop_->run([&] {
            if (!create(window("main"))) {
                return;
            }
            log_.fail_to_fit = true;
            PostMessageW(loop_->window("main"), WM_SIZE, SIZE_RESTORED, MAKELPARAM(100, 100));
        });
        ADD_FAILURE() << "the loop ended normally";
    } catch (const runtime::FatalFailure& failure) {
        EXPECT_EQ(failure.message(), "the view could not follow its window");
    }
    EXPECT_EQ(log_.closed, std::vector<std::string>{"main"});
}

// `log_.failed` is the report the factory was given for the last view made. Reporting through it
// must end the run with a failure whose message puts a set-up prefix before the view's own.
TEST_F(Win32EventLoopTest, AViewThatFailsLaterEndsTheRunAsAFailedSetUp) {
    make_loop();
    try {
        loop_->run([&] {
            if (!create(window("main"))) {
                return;
            }
            log_.failed(ShellError{"the engine refused"});
        });
        ADD_FAILURE() << "the loop ended normally";
    } catch (const runtime::FatalFailure& failure) {
        EXPECT_EQ(failure.message(), "Failed to setup app: the engine refused");
    }
}

// While the factory refuses every view, create_window must return the factory's message and leave
// no window with the title behind. The run must still end with the code given to `exit`.
TEST_F(Win32EventLoopTest, AWindowWhoseViewCannotBeMadeGoesUnseen) {
    make_loop("no view for you");
    const int code = loop_->run([&] {
        auto made = loop_->create_window(window("main"), std::nullopt);
        ASSERT_FALSE(made);
        EXPECT_EQ(made.error().message, "no view for you");
        EXPECT_EQ(own_window_titled(L"truss test main"), nullptr);
        loop_->exit(9);
    });
    EXPECT_EQ(code, 9) << "the window that went ended the loop";
}

// A child names its parent by label; the parent must already exist, and the child is owned by it
// rather than being its child window. The orphan's error names both labels, and no view is asked
// for it, so only two views were made.
TEST_F(Win32EventLoopTest, AChildWindowIsOwnedByItsParentWhichMustComeFirst) {
    make_loop();
    loop_->run([&] {
        if (!create(window("main"))) {
                return;
            }
        if (!create(window("child", "main"))) {
                return;
            }
        auto orphan = loop_->create_window(window("orphan", "nowhere"), std::nullopt);
        ASSERT_FALSE(orphan);
        EXPECT_EQ(orphan.error().message, "the parent window `nowhere` of window `orphan` does not exist");
        EXPECT_EQ(GetWindow(loop_->window("child"), GW_OWNER), loop_->window("main"));
        loop_->exit(0);
    });
    EXPECT_EQ(log_.made, (std::vector<std::string>{"main", "child"}));
}

// The window's icon as RGBA rows, read back through the system.
std::vector<std::uint8_t> icon_rgba(HICON icon) {
    // GetIconInfo hands back the icon's colour and mask bitmaps, which are deleted below. No icon,
    // or one the system cannot read, gives an empty vector, which the tests take as no icon of its
    // own.
    ICONINFO parts{};
    if (icon == nullptr || !GetIconInfo(icon, &parts)) {
        return {};
    }
    BITMAP bitmap{};
    GetObjectW(parts.hbmColor, sizeof bitmap, &bitmap);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = bitmap.bmWidth;
    // A negative height asks for rows top first, so row 0 of the result is the image's first row.
    info.bmiHeader.biHeight = -bitmap.bmHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // Four bytes a pixel: a 4 by 4 icon gives 64 bytes.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(bitmap.bmWidth) * bitmap.bmHeight * 4);
    HDC screen = GetDC(nullptr);
    GetDIBits(screen, parts.hbmColor, 0, static_cast<UINT>(bitmap.bmHeight), pixels.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    DeleteObject(parts.hbmColor);
    DeleteObject(parts.hbmMask);
    // 32-bit BI_RGB rows come back as blue, green, red, alpha; swapping bytes 0 and 2 of each
    // pixel gives RGBA, the order the window was given.
    for (std::size_t at = 0; at < pixels.size(); at += 4) {
        std::swap(pixels[at], pixels[at + 2]);
    }
    return pixels;
}

// Each case makes its own window, titled by the case's name, and reads back both the small and the
// big icon the window reports. The image must come back byte for byte. Sixty bytes for a 4 by 4
// image (which needs 64), or zero sides, must leave the window without an icon of its own while
// the window is still made.
TEST_F(Win32EventLoopTest, TheWindowShowsTheImageItIsGivenAndLeavesOutAMalformedOne) {
    // Every pixel different, so a swapped channel or a flipped row shows.
    std::vector<std::uint8_t> image(4 * 4 * 4);
    // Pixel i gets red i*16, green 255 - i*8, blue i*3 + 1, opaque; pixel 1 is (16, 247, 4, 255).
    for (std::size_t i = 0; i < 16; ++i) {
        image[i * 4] = static_cast<std::uint8_t>(i * 16);
        image[i * 4 + 1] = static_cast<std::uint8_t>(255 - i * 8);
        image[i * 4 + 2] = static_cast<std::uint8_t>(i * 3 + 1);
        image[i * 4 + 3] = 255;
    }
    const std::span<const std::uint8_t> short_by_one_pixel(image.data(), image.size() - 4);
    struct Case {
        const char* name;
        std::optional<WindowIcon> icon;
        std::vector<std::uint8_t> expected; // empty: the window has no icon of its own
    };
    const Case cases[] = {
        {"a 4 by 4 image", WindowIcon{image, 4, 4}, image},
        {"bytes short of the size", WindowIcon{short_by_one_pixel, 4, 4}, {}},
        {"no sides", WindowIcon{image, 0, 0}, {}},
        {"none", std::nullopt, {}},
    };
    make_loop();
    loop_->run([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            WindowSpec spec = window(c.name);
            if (!create(spec, c.icon)) {
                return;
            }
            HWND made = loop_->window(c.name);
            for (WPARAM which : {ICON_SMALL, ICON_BIG}) {
                const auto own = reinterpret_cast<HICON>(SendMessageW(made, WM_GETICON, which, 0));
                EXPECT_EQ(icon_rgba(own), c.expected) << (which == ICON_SMALL ? "small" : "big");
            }
        }
        loop_->exit(0);
    });
}

// After the call, the calling thread's DPI awareness must be per monitor.
TEST_F(Win32EventLoopTest, TheProcessEndsPerMonitorDpiAware) {
    make_process_dpi_aware();
    EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext()), DPI_AWARENESS_PER_MONITOR_AWARE);
}

TEST_F(Win32EventLoopTest, ANewDpiTakesTheSystemsSuggestedRectangleAndTheViewFollows) {
    make_loop();
    // A rectangle 1790 by 1270 at (100, 50), far larger than the 320 by 200 window made.
    RECT suggested{100, 50, 100 + 1790, 50 + 1270};
    RECT taken{};
    loop_->run([&] {
        if (!create(window("main"))) {
                return;
            }
        HWND main = loop_->window("main");
        // What the system suggests for a window that moves to a monitor at 144 DPI: the same logical
        // client area there.
        SendMessageW(main, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
        GetWindowRect(main, &taken);
        loop_->exit(0);
    });
    EXPECT_EQ(taken.left, suggested.left);
    EXPECT_EQ(taken.top, suggested.top);
    EXPECT_EQ(taken.right, suggested.right);
    EXPECT_EQ(taken.bottom, suggested.bottom);
    ASSERT_FALSE(log_.fitted.empty());
    // The last fitted size is a client size, so the window's frame makes it somewhat less than the
    // suggested 1790 wide; the bound only needs to show the view took the new size.
    EXPECT_GT(log_.fitted.back().cx, 1700) << "the view did not follow";
}

// ---- the platform's loop: the runtime's folder and the engine that is not there ------------------

std::wstring environment_value(const wchar_t* name) {
    // A zero length, which GetEnvironmentVariableW returns for a missing variable, reads as
    // `(unset)`.
    wchar_t value[4096];
    const DWORD length = GetEnvironmentVariableW(name, value, 4096);
    return length == 0 ? L"(unset)" : std::wstring(value, length);
}

std::wstring program_folder() {
    wchar_t path[MAX_PATH];
    // GetModuleFileNameW returns the number of characters copied, which sizes the string; dropping
    // everything from the last separator on leaves the folder.
    std::wstring program(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
    return program.substr(0, program.find_last_of(L"\\/"));
}

// Each case starts from an inherited browser folder in the environment and makes the platform's
// loop. With no folder configured, the inherited value must stay; a relative one is resolved
// against the program's folder; an absolute one is set as given.
TEST(PlatformEventLoop, AFixedRuntimeFolderIsGivenToTheEngineThroughTheEnvironment) {
    struct Case {
        const char* name;
        std::optional<std::filesystem::path> configured;
        std::wstring expected;
    };
    const Case cases[] = {
        {"none: the inherited value stays", std::nullopt, L"C:\\inherited"},
        {"relative: beside the program", std::filesystem::path(L"runtime\\fixed"), program_folder() + L"\\runtime\\fixed"},
        {"absolute: as it is", std::filesystem::path(L"D:\\engine\\fixed"), L"D:\\engine\\fixed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"C:\\inherited");
        auto loop = platform::create_event_loop(environment(c.configured));
        ASSERT_TRUE(loop) << loop.error().message;
        EXPECT_EQ(environment_value(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"), c.expected);
    }
    // Removing the variable keeps later tests in this process from inheriting it.
    SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", nullptr);
}

} // namespace
} // namespace tressival::shell::windows_backend
