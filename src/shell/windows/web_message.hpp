#pragma once

#include "shell/bridge.hpp"

#include <optional>
#include <string>
#include <string_view>

// The format of the bridge's web messages, and the page-side half that sends them.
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

// The path a request for `address` names on `origin` (without query and fragment, still
// percent-encoded); none for an address on another origin.
std::optional<std::string> own_origin_path(std::string_view address, std::string_view origin);

} // namespace tressival::shell::windows_backend
