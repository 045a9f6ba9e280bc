#pragma once

#include "shell/event_loop.hpp"
#include "shell/windows/com.hpp"
#include "shell/windows/webview2.hpp"

#include <string>

// How pages reach the shell in the engine's views: the own origin, answered from the assets through
// the engine's resource requests, and the command bridge, carried as web messages.
namespace tressival::shell::windows_backend {

// The own origin's resource-request filter.
std::wstring own_origin_filter();

// Serves the own origin and carries the bridge's messages for one view of the window `label`.
// `environment` must outlive the view.
HRESULT serve_transport(webview2::ICoreWebView2* view, webview2::ICoreWebView2Environment* engine,
                        const std::string& label, const ViewEnvironment& environment);

} // namespace tressival::shell::windows_backend
