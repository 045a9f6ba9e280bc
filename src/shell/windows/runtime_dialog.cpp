// The task dialog for a missing browser-engine runtime.
#include "shell/windows/runtime_dialog.hpp"

#include "shell/windows/win32_support.hpp"

#include <string>

#include <commctrl.h>
#include <shellapi.h>

namespace tressival::shell::windows_backend {
namespace {

using TaskDialogIndirectFn = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

HRESULT CALLBACK on_notification(HWND, UINT notification, WPARAM, LPARAM l, LONG_PTR) {
    if (notification == TDN_HYPERLINK_CLICKED) {
        // The dialog's text is ours and holds one link; anything else the control reports is not opened.
        const auto* target = reinterpret_cast<const wchar_t*>(l);
        if (target != nullptr && std::wstring_view(target) == runtime_download_page) {
            const std::wstring page(runtime_download_page);
            ShellExecuteW(nullptr, L"open", page.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        }
    }
    return S_OK;
}

} // namespace

void show_missing_runtime_dialog() {
    const std::wstring title(missing_runtime_title);
    const std::wstring text(missing_runtime_text);
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION;
    config.dwCommonButtons = TDCBF_OK_BUTTON;
    config.pszWindowTitle = title.c_str();
    config.pszMainIcon = TD_ERROR_ICON;
    config.pszContent = text.c_str();
    config.pfCallback = &on_notification;

    // The task dialog is in version 6 of the common controls, which the program's manifest asks for;
    // a program without it still tells the user, in a plain message box.
    // The plain search by name lets the manifest's side-by-side redirection pick the version.
    HMODULE controls = LoadLibraryW(L"comctl32.dll");
    const auto task_dialog =
        controls != nullptr
            ? reinterpret_cast<TaskDialogIndirectFn>(
                  reinterpret_cast<void*>(GetProcAddress(controls, "TaskDialogIndirect")))
            : nullptr;
    int button = 0;
    if (task_dialog != nullptr && SUCCEEDED(task_dialog(&config, &button, nullptr, nullptr)) && button != 0 &&
        button != -1) {
        return;
    }
    MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR);
}

} // namespace tressival::shell::windows_backend
