#pragma once

#include "shell/event_loop.hpp"
#include "shell/windows/com.hpp"
#include "shell/windows/webview2.hpp"

#include <optional>
#include <string>
#include <string_view>

// How pages reach the shell in the engine's views: the own origin, answered from the assets through
// the engine's resource requests, and the command bridge, carried as web messages.
namespace tressival::shell::windows_backend {

// The serialised origin of an address as the engine reports a document's: "scheme://host[:port]",
// lower case, without a default port. Anything else (no host, user information, escapes or
// characters outside a host name, port 0 or beyond 65535) is an opaque origin, "null".
std::string origin_of(std::string_view address);

// The page-side half of the bridge's transport, placed into every document before the shell's page
// script: it hands the page script a function that posts one request and calls back with the answer.
// Only the top-level document can post; in a frame every request is refused at once.
std::string page_transport_script();

// One web message of the page-side half: "<id> <request body>".
struct WebMessageRequest {
    std::optional<std::string> id; // absent where the message did not come as the page script writes it
    std::string body;
};
WebMessageRequest read_web_message(std::string_view message);

// The answer posted back for a request with `id`; none for a dropped one.
std::optional<std::string> web_message_answer(std::string_view id, const BridgeAnswer& answer);

// The address pattern of the own origin's resource requests, and the path a request names on it
// (without query and fragment, still percent-encoded); none for an address on another origin.
std::wstring own_origin_filter();
std::optional<std::string> own_origin_path(std::string_view address);

// Serves the own origin and carries the bridge's messages for one view of the window `label`.
// `environment` must outlive the view.
HRESULT serve_transport(webview2::ICoreWebView2* view, webview2::ICoreWebView2Environment* engine,
                        const std::string& label, const ViewEnvironment& environment);

} // namespace tressival::shell::windows_backend
