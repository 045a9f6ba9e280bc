#pragma once

#include "runtime/result.hpp"
#include "shell/errors.hpp"
#include "shell/event_loop.hpp"
#include "shell/linux/gtk_support.hpp"
#include "shell/window_spec.hpp"

#include <optional>
#include <string>
#include <vector>
#include <webkit2/webkit2.h>

// Browser views and the browser contexts behind them, with the profile folder each context keeps.
namespace tressival::shell::linux_backend {

// The profile folder a window's view keeps its data in, made ready for use; "" for a window that
// keeps nothing.
Result<std::string, ShellError> prepare_profile_folder(const WindowSpec& spec, const std::string& identifier);

// A browser context that keeps its data in `folder` ("" for one that keeps nothing), reached through
// the proxy where one is set, with the shell's schemes served from `environment`.
GObjectPtr<WebKitWebContext> new_web_context(const std::string& folder, const std::optional<std::string>& proxy,
                                             const ViewEnvironment& environment);

// The scripts placed into every document of every frame before the document's own scripts: the bridge's
// script in its own script world (none when empty), then the start scripts in the page's world.
GObjectPtr<WebKitUserContentManager> new_content_manager(const std::string& bridge_script,
                                                         const std::vector<std::string>& start_scripts);

// A browser view with the definition's settings, its requests carried to `environment`'s bridge; null
// when the engine cannot make one.
WebKitWebView* new_web_view(WebKitWebContext* context, WebKitUserContentManager* scripts, const WindowSpec& spec,
                            const ViewEnvironment& environment);

} // namespace tressival::shell::linux_backend
