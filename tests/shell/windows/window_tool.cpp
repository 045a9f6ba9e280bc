// A console tool for the Windows tests, run under the same Wine server as the program it inspects:
// it finds the program's windows by their title and reads or drives them with the system's own calls,
// and reads a program file's resources. Every answer is one line of JSON on standard output.
//
//   window_tool wait <title> <milliseconds>   the window's process, class, client size and styles
//   window_tool icon <title> small|big        the window's and its class's icon, as RGBA pixels in hex
//                                             where this process can read them
//   window_tool children <title>              the window's child controls: class, text, id, icon
//   window_tool press <title> ok|escape       the OK button or the Escape key of a dialog
//   window_tool close <title>                 asks the window to close, as its close button does
//   window_tool quit <title>                  the quit message to the window's thread
//   window_tool resources <file>              the icon group, version block and manifest
#include <windows.h>

#include <commctrl.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The first call only measures the UTF-8 length and the second fills the buffer; empty text
// returns early because a zero-length input cannot be measured this way.
std::string utf8(const std::wstring& text) {
    if (text.empty()) {
        return {};
    }
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                          nullptr, nullptr);
    std::string out(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), bytes, nullptr, nullptr);
    return out;
}

std::string json(const std::string& text) {
    std::string out = "\"";
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Each byte becomes two lowercase digits, high nibble first, so 0xAB gives "ab" and the output is
// twice the input size.
std::string hex(const void* data, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

std::wstring window_text(HWND window) {
    // One extra character leaves room for the terminator, and the string is then shrunk to the
    // count actually copied.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring class_of(HWND window) {
    wchar_t name[256];
    // Class names longer than 255 characters come back cut to what fits the buffer.
    return std::wstring(name, static_cast<std::size_t>(GetClassNameW(window, name, 256)));
}

// Failures print a single JSON object with an "error" string and make the tool exit with 1.
int fail(const std::string& why) {
    std::printf("{\"error\": %s}\n", json(why).c_str());
    return 1;
}

// The visible top-level window with this title, waiting up to `milliseconds` for it.
HWND find(const std::wstring& title, DWORD milliseconds) {
    const ULONGLONG until = GetTickCount64() + milliseconds;
    for (;;) {
        // The title and the result travel through the LPARAM, because the enumeration callback is
        // a plain function that captures nothing.
        struct Search {
            const std::wstring* title;
            HWND found;
        } search{&title, nullptr};
        EnumWindows(
            [](HWND window, LPARAM data) -> BOOL {
                auto* s = reinterpret_cast<Search*>(data);
                if (IsWindowVisible(window) && window_text(window) == *s->title) {
                    s->found = window;
                    // Enumeration stops at the first match, so among several visible windows with
                    // the same title the first one enumerated wins.
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        // The scan runs at least once even with zero milliseconds, then repeats every 50 ms until
        // a match or the deadline.
        if (search.found != nullptr || GetTickCount64() >= until) {
            return search.found;
        }
        Sleep(50);
    }
}

int wait(HWND window) {
    DWORD process = 0;
    const DWORD thread = GetWindowThreadProcessId(window, &process);
    RECT client{};
    GetClientRect(window, &client);
    RECT outer{};
    GetWindowRect(window, &outer);
    // Client and outer sizes are printed as width and height, and the styles are narrowed to
    // unsigned long for printing.
    std::printf("{\"process\": %lu, \"thread\": %lu, \"class\": %s, \"client\": [%ld, %ld], \"outer\": [%ld, %ld], "
                "\"style\": %lu, \"exstyle\": %lu}\n",
                process, thread, json(utf8(class_of(window))).c_str(), client.right - client.left,
                client.bottom - client.top, outer.right - outer.left, outer.bottom - outer.top,
                static_cast<unsigned long>(GetWindowLongPtrW(window, GWL_STYLE)),
                static_cast<unsigned long>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
    return 0;
}

// The icon's colour bitmap as top-down RGBA rows.
bool icon_pixels(HICON icon, int& width, int& height, std::vector<unsigned char>& rgba) {
    // GetIconInfo makes new colour and mask bitmaps, which are deleted below once their pixels
    // have been copied.
    ICONINFO parts{};
    if (!GetIconInfo(icon, &parts)) {
        return false;
    }
    BITMAP bitmap{};
    GetObjectW(parts.hbmColor, sizeof bitmap, &bitmap);
    width = bitmap.bmWidth;
    height = bitmap.bmHeight;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height asks GetDIBits for top-down rows, so the first row in the buffer is the
    // icon's top row.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    HDC screen = GetDC(nullptr);
    // Success is reported only if every row was copied; a process that cannot reach the pixels
    // gets fewer rows.
    const int rows = GetDIBits(screen, parts.hbmColor, 0, static_cast<UINT>(height), rgba.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    DeleteObject(parts.hbmColor);
    DeleteObject(parts.hbmMask);
    // GDI delivers each pixel as blue, green, red, alpha, so swapping bytes 0 and 2 gives RGBA.
    for (std::size_t at = 0; at < rgba.size(); at += 4) {
        std::swap(rgba[at], rgba[at + 2]);
    }
    return rows == height;
}

int icon(HWND window, bool big) {
    // The window's own icon, as the system's task switcher and title bar ask for it.
    DWORD_PTR answer = 0;
    // The timeout and SMTO_ABORTIFHUNG keep a hung program from blocking the tool; on failure
    // answer stays 0 and the icon is reported as null.
    SendMessageTimeoutW(window, WM_GETICON, big ? ICON_BIG : ICON_SMALL, 0, SMTO_ABORTIFHUNG, 5000, &answer);
    const auto own = reinterpret_cast<HICON>(answer);
    const auto of_class = reinterpret_cast<HICON>(GetClassLongPtrW(window, big ? GCLP_HICON : GCLP_HICONSM));
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
    // Wine keeps an icon's pixels in the process that made it: another process may see the handle only.
    const auto describe = [&](HICON handle) -> std::string {
        if (handle == nullptr) {
            return "null";
        }
        if (!icon_pixels(handle, width, height, rgba)) {
            return "{\"rgba\": null}";
        }
        return "{\"width\": " + std::to_string(width) + ", \"height\": " + std::to_string(height) +
               ", \"rgba\": " + json(hex(rgba.data(), rgba.size())) + "}";
    };
    const std::string own_part = describe(own);
    const std::string class_part = describe(of_class);
    std::printf("{\"window\": %s, \"class\": %s}\n", own_part.c_str(), class_part.c_str());
    return 0;
}

// EnumChildWindows also visits descendants of children, so nested controls appear in the same flat
// list.
int children(HWND window) {
    std::string out = "[";
    struct Walk {
        std::string* out;
    } walk{&out};
    EnumChildWindows(
        window,
        [](HWND child, LPARAM data) -> BOOL {
            auto* w = reinterpret_cast<Walk*>(data);
            // A separator is added only once the text holds more than the opening bracket, that
            // is, from the second control on.
            if (w->out->size() > 1) {
                *w->out += ", ";
            }
            // Both static-control queries are tried, because an icon may have been set either way;
            // the flag counts only for the "Static" class, since other classes may read these
            // message numbers differently.
            const bool has_icon = SendMessageW(child, STM_GETICON, 0, 0) != 0 ||
                                  SendMessageW(child, STM_GETIMAGE, IMAGE_ICON, 0) != 0;
            *w->out += "{\"class\": " + json(utf8(class_of(child))) + ", \"text\": " + json(utf8(window_text(child))) +
                       ", \"id\": " + std::to_string(GetDlgCtrlID(child)) +
                       ", \"icon\": " + (has_icon && class_of(child) == L"Static" ? "true" : "false") + "}";
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&walk));
    std::printf("%s]\n", out.c_str());
    return 0;
}

// The messages are posted, not sent, so "{}" means only that the request was queued, not that the
// dialog acted on it.
int press(HWND window, const std::string& what) {
    if (what == "ok") {
        // The task dialog's own message for pressing one of its buttons.
        PostMessageW(window, TDM_CLICK_BUTTON, IDOK, 0);
    } else if (what == "escape") {
        // What the dialog manager makes of the Escape key; a task dialog takes it only when it allows
        // cancellation.
        PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
    } else {
        return fail("press ok or escape");
    }
    std::printf("{}\n");
    return 0;
}

// ---- resources -------------------------------------------------------------------------------------

std::string resource_bytes(HMODULE module, LPCWSTR type, WORD id, WORD* language = nullptr) {
    // An absent resource gives an empty string, and the language slot is then left untouched; when
    // the resource is found, the slot gets the first language enumerated, because the callback
    // returns FALSE after one.
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), type);
    if (found == nullptr) {
        return {};
    }
    HGLOBAL loaded = LoadResource(module, found);
    const void* data = LockResource(loaded);
    const DWORD size = SizeofResource(module, found);
    if (language != nullptr) {
        *language = 0;
        EnumResourceLanguagesW(
            module, type, MAKEINTRESOURCEW(id),
            [](HMODULE, LPCWSTR, LPCWSTR, WORD found_language, LONG_PTR out) -> BOOL {
                *reinterpret_cast<WORD*>(out) = found_language;
                return FALSE;
            },
            reinterpret_cast<LONG_PTR>(language));
    }
    // The bytes are copied out, so the result stays usable after the module is freed.
    return std::string(static_cast<const char*>(data), size);
}

std::string version_string(const std::vector<char>& block, const wchar_t* key) {
    const std::wstring path = std::wstring(L"\\StringFileInfo\\000004b0\\") + key;
    void* value = nullptr;
    UINT length = 0;
    // A missing key yields a bare JSON null, while a present one yields a quoted string; only this
    // one string-table path is queried.
    if (!VerQueryValueW(block.data(), path.c_str(), &value, &length) || value == nullptr) {
        return "null";
    }
    std::wstring text(static_cast<const wchar_t*>(value));
    return json(utf8(text));
}

int resources(const std::wstring& file) {
    // Loaded as a data file and image resource, the file's code never runs and its dependencies
    // are not resolved; only its resources are read.
    HMODULE module = LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (module == nullptr) {
        return fail("cannot load the file's resources");
    }
    std::string out = "{";
    WORD language = 0;
    const std::string group = resource_bytes(module, MAKEINTRESOURCEW(14), 32512, &language);
    out += "\"group_language\": " + std::to_string(language) + ", \"group\": " + json(hex(group.data(), group.size()));
    // Each icon the group names, by the identifier its entry gives.
    out += ", \"icons\": {";
    // The group is read as a 6-byte header whose entry count sits at byte 4, followed by 14-byte
    // entries; entry 1, for example, starts at offset 20.
    for (std::size_t entry = 0; group.size() >= 6 && entry < static_cast<unsigned char>(group[4]); ++entry) {
        const std::size_t at = 6 + 14 * entry;
        // A group shorter than its count claims ends the list at the last whole entry.
        if (at + 14 > group.size()) {
            break;
        }
        // The entry's identifier is the little-endian word at bytes 12 and 13 of the entry, which
        // for entry 1 are offsets 32 and 33.
        const WORD id = static_cast<WORD>(static_cast<unsigned char>(group[at + 12]) |
                                          static_cast<unsigned char>(group[at + 13]) << 8);
        const std::string image = resource_bytes(module, MAKEINTRESOURCEW(3), id, &language);
        out += std::string(entry == 0 ? "" : ", ") + "\"" + std::to_string(id) + "\": {\"bytes\": " +
               std::to_string(image.size()) + ", \"language\": " + std::to_string(language) +
               ", \"head\": " + json(hex(image.data(), std::min<std::size_t>(image.size(), 24))) + "}";
    }
    out += "}";
    const std::string manifest = resource_bytes(module, MAKEINTRESOURCEW(24), 1, &language);
    out += ", \"manifest_language\": " + std::to_string(language) + ", \"manifest\": " + json(manifest);
    FreeLibrary(module);

    // The version block through the system's version calls, which read the file itself.
    DWORD ignored = 0;
    // A size of zero means no readable version block; the JSON is then closed with "version": null
    // and printed at once.
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    std::vector<char> block(size);
    if (size == 0 || !GetFileVersionInfoW(file.c_str(), 0, size, block.data())) {
        out += ", \"version\": null}";
        std::printf("%s\n", out.c_str());
        return 0;
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixed_length = 0;
    // The root path "\\" returns the fixed-size version record; if it is absent, "fixed" is
    // printed as null.
    VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixed_length);
    std::string numbers = "null";
    if (fixed != nullptr) {
        const auto n = [](DWORD value) { return std::to_string(value); };
        const auto four = [&](DWORD high, DWORD low) {
            // Each version is split into four words, high word first; for example, 0x00010002 and
            // 0x00030004 give [1, 2, 3, 4].
            return "[" + n(HIWORD(high)) + ", " + n(LOWORD(high)) + ", " + n(HIWORD(low)) + ", " + n(LOWORD(low)) + "]";
        };
        numbers = "{\"signature\": " + n(fixed->dwSignature) + ", \"structure\": " + n(fixed->dwStrucVersion) +
                  ", \"file\": " + four(fixed->dwFileVersionMS, fixed->dwFileVersionLS) +
                  ", \"product\": " + four(fixed->dwProductVersionMS, fixed->dwProductVersionLS) +
                  ", \"flags_mask\": " + n(fixed->dwFileFlagsMask) + ", \"flags\": " + n(fixed->dwFileFlags) +
                  ", \"os\": " + n(fixed->dwFileOS) + ", \"type\": " + n(fixed->dwFileType) +
                  ", \"subtype\": " + n(fixed->dwFileSubtype) + ", \"date\": [" + n(fixed->dwFileDateMS) + ", " +
                  n(fixed->dwFileDateLS) + "]}";
    }
    out += ", \"version\": {\"fixed\": " + numbers;
    void* translation = nullptr;
    UINT translation_length = 0;
    VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &translation, &translation_length);
    // The translation table is printed as raw hex, or as an empty string if the block has none.
    out += ", \"translation\": " + json(translation != nullptr ? hex(translation, translation_length) : "");
    out += ", \"strings\": {";
    const wchar_t* keys[] = {L"CompanyName", L"FileDescription", L"FileVersion", L"ProductName", L"ProductVersion"};
    for (std::size_t i = 0; i < 5; ++i) {
        out += std::string(i == 0 ? "" : ", ") + json(utf8(keys[i])) + ": " + version_string(block, keys[i]);
    }
    // The three braces close the strings object, the version object and the outer object.
    out += "}}}";
    std::printf("%s\n", out.c_str());
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    // Binary mode stops the C runtime from turning each "\n" into "\r\n", so every answer ends in
    // a single newline.
    _setmode(_fileno(stdout), _O_BINARY);
    if (argc < 3) {
        return fail("usage: window_tool <command> <title or file> [argument]");
    }
    const std::wstring command = argv[1];
    if (command == L"resources") {
        return resources(argv[2]);
    }
    // Only wait reads a timeout from its third argument, in milliseconds; every other command
    // waits up to 2000 ms for the window.
    const DWORD timeout = command == L"wait" && argc > 3 ? static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 10)) : 2000;
    HWND window = find(argv[2], timeout);
    if (window == nullptr) {
        return fail("no visible window titled " + utf8(argv[2]));
    }
    // The third argument is reused per command: small or big for icon, ok or escape for press, and
    // the wait timeout.
    const std::string argument = argc > 3 ? utf8(argv[3]) : "";
    if (command == L"wait") {
        return wait(window);
    }
    if (command == L"icon") {
        return icon(window, argument == "big");
    }
    if (command == L"children") {
        return children(window);
    }
    if (command == L"press") {
        return press(window, argument);
    }
    if (command == L"close") {
        // WM_CLOSE is posted as the close button would send it, so the program's own close
        // handling, such as confirming, still applies.
        PostMessageW(window, WM_CLOSE, 0, 0);
        std::printf("{}\n");
        return 0;
    }
    if (command == L"quit") {
        // The quit message goes to the thread, not the window, which ends that thread's message
        // loop without any close handling.
        PostThreadMessageW(GetWindowThreadProcessId(window, nullptr), WM_QUIT, 0, 0);
        std::printf("{}\n");
        return 0;
    }
    return fail("unknown command " + utf8(command));
}
