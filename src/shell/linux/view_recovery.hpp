#pragma once

#include <string>
#include <webkit2/webkit2.h>

namespace tressival::shell::linux_backend {

// When the web process behind `view` crashes (or the system ends it for its memory), says so on the
// standard error stream and loads the window's start location again, at most once in every few
// seconds. A termination the shell asked for itself is left alone.
void recover_from_crashes(WebKitWebView* view, std::string label, std::string start_url);

} // namespace tressival::shell::linux_backend
