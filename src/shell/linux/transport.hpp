#pragma once

#include "shell/event_loop.hpp"

#include <string_view>
#include <webkit2/webkit2.h>

// How pages reach the shell: the own origin's scheme, the bridge's scheme, and the user messages of the
// web-process extension. `environment` answers them and must outlive the context and the view.
namespace tressival::shell::linux_backend {

// Serves the own origin and the bridge's scheme in every view of the context; the bridge's scheme is
// the route where no web-process extension carries requests. Call before the context's first view, so
// that its web processes start with the extension.
void serve_transport(WebKitWebContext* context, const ViewEnvironment& environment);

// Carries the requests that the web-process extension sends from the view's documents to the bridge,
// as requests of the window `label`.
void carry_bridge_messages(WebKitWebView* view, std::string_view label, const ViewEnvironment& environment);

} // namespace tressival::shell::linux_backend
