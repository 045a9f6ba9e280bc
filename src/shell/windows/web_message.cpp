// The bridge's web messages and the page-side half that sends them; free of system headers, so every
// build checks them.
#include "shell/windows/web_message.hpp"

#include "shell/transport.hpp"

#include <algorithm>
#include <charconv>

namespace tressival::shell::windows_backend {
namespace {

// ASCII only; other bytes, including parts of UTF-8 sequences, pass unchanged, so lowering never
// alters the length.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool is_alpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// A host outside brackets may hold only these, so the '@' of user information, the '%' of escapes
// and '_' all make the origin opaque.
bool host_name_character(char c) {
    return is_alpha(c) || is_digit(c) || c == '-' || c == '.';
}

// Hex digits and colons of an IPv6 literal, plus '.' for a dotted IPv4 tail such as
// ::ffff:1.2.3.4.
bool ipv6_character(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.';
}

// Everything the page-side half needs is taken while it runs, before any page script can change it;
// the callbacks live in an object without a prototype, so nothing the page defines is ever consulted.
constexpr std::string_view page_transport_template = R"js((function () {
  "use strict";
  const rejected = @REJECTED@;
  const defineProperty = Object.defineProperty;
  function offer(post) {
    defineProperty(window, "__truss_post__", { value: post, configurable: true, writable: false, enumerable: false });
  }
  const webview = window.top === window && window.chrome ? window.chrome.webview : undefined;
  if (webview === undefined || webview === null || typeof webview.postMessage !== "function") {
    // A frame's messages never reach the shell: answer at once rather than leave the caller waiting.
    const refusal = @FRAME_REFUSAL@;
    offer(function (body, callback) { callback(rejected, refusal); });
    return;
  }
  const post = webview.postMessage.bind(webview);
  const listen = webview.addEventListener.bind(webview);
  const indexOf = Function.prototype.call.bind(String.prototype.indexOf);
  const slice = Function.prototype.call.bind(String.prototype.slice);
  const toNumber = Number;
  const pending = Object.create(null);
  let next = 0;
  listen("message", function (event) {
    const data = event.data;
    if (typeof data !== "string") { return; }
    const first = indexOf(data, " ");
    const second = first < 0 ? -1 : indexOf(data, " ", first + 1);
    if (second < 0) { return; }
    const id = slice(data, 0, first);
    const callback = pending[id];
    if (callback === undefined) { return; }
    delete pending[id];
    callback(toNumber(slice(data, first + 1, second)), slice(data, second + 1));
  });
  offer(function (body, callback) {
    next += 1;
    const id = "" + next;
    pending[id] = callback;
    post(id + " " + body);
  });
})();
)js";

// Replaces the first occurrence only; the placeholder must be present, since find's npos passed to
// replace throws std::out_of_range.
void replace_once(std::string& text, std::string_view placeholder, std::string_view value) {
    text.replace(text.find(placeholder), placeholder.size(), value);
}

// A JSON string literal for text that holds no character needing more than a backslash.
std::string json_string(std::string_view text) {
    // Escapes only quote and backslash, so a"b becomes "a\"b".
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

} // namespace

std::string origin_of(std::string_view address) {
    const std::string opaque = "null";
    std::size_t at = 0;
    if (address.empty() || !is_alpha(address[0])) {
        return opaque;
    }
    while (at < address.size() && (is_alpha(address[at]) || is_digit(address[at]) || address[at] == '+' ||
                                   address[at] == '-' || address[at] == '.')) {
        ++at;
    }
    std::string scheme;
    for (char c : address.substr(0, at)) {
        scheme.push_back(lower(c));
    }
    // Only http and https get a tuple origin, and '://' must follow the scheme at once, so
    // "http:x" is opaque.
    if ((scheme != "http" && scheme != "https") || address.substr(at, 3) != "://") {
        return opaque;
    }
    const std::size_t start = at + 3;
    // The authority runs to the first '/', '?' or '#'; where none occurs, find_first_of gives npos
    // and min clamps it to the end.
    const std::size_t end = std::min(address.find_first_of("/?#", start), address.size());
    const std::string_view authority = address.substr(start, end - start);
    std::string_view host = authority;
    std::string_view port;
    // A bracketed IPv6 literal: "[]" (close == 1) and an unclosed bracket are opaque, and only ':'
    // with a non-empty port may follow ']'.
    if (!authority.empty() && authority[0] == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos || close == 1) {
            return opaque;
        }
        for (char c : authority.substr(1, close - 1)) {
            if (!ipv6_character(c)) {
                return opaque;
            }
        }
        host = authority.substr(0, close + 1);
        const std::string_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':') {
                return opaque;
            }
            port = rest.substr(1);
            if (port.empty()) {
                return opaque;
            }
        }
    } else {
        // Splits at the first colon; a second colon stays in the port and fails the digit check
        // below.
        const std::size_t colon = authority.find(':');
        if (colon != std::string_view::npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
            if (port.empty()) {
                return opaque;
            }
        }
        if (host.empty()) {
            return opaque;
        }
        for (char c : host) {
            if (!host_name_character(c)) {
                return opaque;
            }
        }
    }
    unsigned number = 0;
    if (!port.empty()) {
        for (char c : port) {
            if (!is_digit(c)) {
                return opaque;
            }
        }
        // Only digits reach here, so from_chars fails only on overflow of unsigned; port 0 and
        // anything above 65535 are opaque as well.
        const auto parsed = std::from_chars(port.data(), port.data() + port.size(), number);
        if (parsed.ec != std::errc() || number == 0 || number > 65535) {
            return opaque;
        }
    }
    std::string origin = scheme + "://";
    for (char c : host) {
        origin.push_back(lower(c));
    }
    const unsigned default_port = scheme == "https" ? 443 : 80;
    if (!port.empty() && number != default_port) {
        origin += ":" + std::to_string(number);
    }
    return origin;
}

std::string page_transport_script() {
    std::string script(page_transport_template);
    // @REJECTED@ becomes the status number the frame branch hands to callbacks. The refusal below
    // is quoted twice, once as JSON text and once as a script literal holding that text, so the
    // callback receives the JSON string itself as its body.
    replace_once(script, "@REJECTED@", std::to_string(transport::status_rejected));
    // The refusal is a JSON text, as the bridge's own refusals are.
    replace_once(script, "@FRAME_REFUSAL@",
                 json_string(json_string("invalid command request: the command bridge is not reachable from "
                                         "a frame")));
    return script;
}

WebMessageRequest read_web_message(std::string_view message) {
    std::size_t digits = 0;
    // At most 16 digits are taken; a longer run leaves a digit, not a space, at index 16, so the
    // whole message becomes a body without an id.
    while (digits < message.size() && digits < 16 && is_digit(message[digits])) {
        ++digits;
    }
    // Example: "12 {}" gives id "12" and body "{}"; "12 " gives an empty body; "12" and "x 1" give
    // no id.
    if (digits == 0 || digits >= message.size() || message[digits] != ' ') {
        return {std::nullopt, std::string(message)};
    }
    return {std::string(message.substr(0, digits)), std::string(message.substr(digits + 1))};
}

std::optional<std::string> web_message_answer(std::string_view id, const BridgeAnswer& answer) {
    // A dropped request gets no answer, so its callback stays in the page's pending table.
    if (answer.kind == BridgeAnswer::Kind::dropped) {
        return std::nullopt;
    }
    // The page listener splits at the first two spaces only, so the body may hold spaces; it reads
    // the status back with Number.
    return std::string(id) + " " + std::to_string(answer_status(answer.kind)) + " " + answer.body;
}

std::optional<std::string> own_origin_path(std::string_view address, std::string_view origin) {
    // Byte-exact prefix comparison, so a difference in letter case counts as another origin.
    if (!address.starts_with(origin)) {
        return std::nullopt;
    }
    std::string_view rest = address.substr(origin.size());
    if (!rest.empty() && rest[0] != '/' && rest[0] != '?' && rest[0] != '#') {
        return std::nullopt; // another host or a port
    }
    rest = rest.substr(0, std::min(rest.find_first_of("?#"), rest.size()));
    return rest.empty() ? std::string("/") : std::string(rest);
}

} // namespace tressival::shell::windows_backend
