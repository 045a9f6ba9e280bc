#pragma once

#include <string_view>

// What the user sees when the browser engine's runtime is not installed.
namespace tressival::shell::windows_backend {

// The vendor's download page for the runtime; the dialog's one link.
inline constexpr std::wstring_view runtime_download_page =
    L"https://developer.microsoft.com/en-us/microsoft-edge/webview2/";

// The error the set-up fails with once the dialog is closed.
inline constexpr std::string_view missing_runtime_error =
    "runtime error: Could not find the webview runtime, make sure it is installed";

// The dialog's title and text, with the link in the task dialog's markup.
inline constexpr std::wstring_view missing_runtime_title = L"Error";
inline constexpr std::wstring_view missing_runtime_text =
    L"Could not find the WebView2 Runtime.\n\n"
    L"Make sure it is installed or download it from "
    L"<A href=\"https://developer.microsoft.com/en-us/microsoft-edge/webview2/\">"
    L"https://developer.microsoft.com/en-us/microsoft-edge/webview2/</A>\n\n"
    L"You may have it installed on another user account, but it is not available for this one.\n";

// Shows the modal error dialog without an owner and returns when the user has closed it (OK or
// Escape). A click on the link opens the download page in the default browser.
void show_missing_runtime_dialog();

} // namespace tressival::shell::windows_backend
