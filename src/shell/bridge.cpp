/*
 * Checks and routes command requests that pages send through the transport. handle takes each
 * request through a fixed order: size, JSON object, invoke key, field syntax, then the access
 * decision in route. The first three failures are logged to the line writer and dropped with no
 * body; later failures reject with JSON text the page receives. route asks the decider and then
 * calls the plugin dispatch or the application's handler, turning a command that nobody answers
 * into the not-found message. A request's origin class comes only from the engine-reported origin,
 * never from the body.
 */
#include "shell/bridge.hpp"

#include "runtime/standard_error.hpp"
#include "shell/plugins.hpp"
#include "shell/transport.hpp"

#include <map>
#include <utility>
#include <variant>

namespace tressival::shell {
namespace {

struct ParsedRequest {
    std::string command;
    nlohmann::json args;
    std::map<std::string, std::string> headers;
};

// The engine-reported origin for a log line: printable ASCII only, and not without bound.
std::string printable_origin(std::string_view origin) {
    // An empty origin means the engine gave none.
    if (origin.empty()) {
        return "an unknown origin";
    }
    std::string out;
    // At most 200 bytes are kept, and every byte outside 0x20 to 0x7e becomes '?', including each
    // byte of a multibyte UTF-8 character; "app\n" logs as "app?".
    for (char c : origin.substr(0, 200)) {
        out.push_back(c >= 0x20 && c < 0x7f ? c : '?');
    }
    return out;
}

BridgeAnswer dropped() {
    return {BridgeAnswer::Kind::dropped, {}};
}

// Invalid UTF-8 in a handler's result or refusal is replaced rather than thrown at the transport.
std::string to_json_text(const nlohmann::json& value) {
    // Compact output (indent -1), with non-ASCII characters left unescaped.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

BridgeAnswer rejected(const std::string& text) {
    // The refusal is dumped as a JSON string, so the body carries quotes and escapes.
    return {BridgeAnswer::Kind::rejected, to_json_text(text)};
}

BridgeAnswer answer(const CommandResult& result) {
    if (!result) {
        return rejected(result.error());
    }
    return {BridgeAnswer::Kind::resolved, to_json_text(*result)};
}

Result<ParsedRequest, std::string> invalid(std::string_view why) {
    // The reason is appended directly to the transport's fixed prefix.
    return unexpected(std::string(transport::invalid_request).append(why));
}

Result<ParsedRequest, std::string> read_fields(nlohmann::json& request) {
    ParsedRequest parsed;
    auto cmd = request.find("cmd");
    // get_ref throws on a value of another type, so is_string must be checked first.
    if (cmd == request.end() || !cmd->is_string() || cmd->get_ref<const std::string&>().empty()) {
        return invalid("\"cmd\" must be a non-empty string");
    }
    // Moves the command text out of the parsed request; the caller does not read "cmd" again.
    parsed.command = std::move(cmd->get_ref<std::string&>());
    auto args = request.find("args");
    // Missing args become an empty object; any other value, null or an array included, passes on
    // unchanged.
    parsed.args = args == request.end() ? nlohmann::json::object() : std::move(*args);
    auto headers = request.find("headers");
    if (headers != request.end()) {
        if (!headers->is_object()) {
            return invalid("\"headers\" must be an object of strings");
        }
        for (auto& [name, value] : headers->items()) {
            if (!value.is_string()) {
                return invalid("\"headers\" must be an object of strings");
            }
            // A single non-string value fails the whole request; the map keeps header names
            // sorted.
            parsed.headers.emplace(name, value.get<std::string>());
        }
    }
    return parsed;
}

} // namespace

RequestOrigin classify_origin(std::string_view engine_origin) {
    return engine_origin == transport::own_origin ? RequestOrigin::own : RequestOrigin::remote;
}

CommandBridge::CommandBridge(InvokeKey key, AccessDecider decide, PluginDispatch plugins,
                             CommandHandler app_handler, LineWriter stderr_line)
    : key_(std::move(key)), decide_(std::move(decide)), plugins_(std::move(plugins)),
      app_handler_(std::move(app_handler)), stderr_line_(std::move(stderr_line)) {}

BridgeAnswer CommandBridge::handle(const TransportRequest& request) const {
    // The flag catches a body the transport cut short at its read limit, which the length alone
    // would miss.
    if (request.oversized || request.body.size() > transport::max_request_bytes) {
        stderr_line_("truss: dropped a command request larger than the bridge accepts from " +
                     printable_origin(request.origin));
        return dropped();
    }
    // No exceptions: a body that is not JSON, or holds invalid UTF-8, parses to a discarded value.
    nlohmann::json parsed = nlohmann::json::parse(request.body, nullptr, false);
    // A discarded value, an array or a scalar all fail here.
    if (!parsed.is_object()) {
        stderr_line_("truss: dropped a command request that is not a JSON object from " +
                     printable_origin(request.origin));
        return dropped();
    }
    auto key = parsed.find("key");
    // The key must be present, a string and a match; anything else is dropped without an answer.
    if (key == parsed.end() || !key->is_string() || !key_.matches(key->get_ref<const std::string&>())) {
        // Neither key is shown: whoever reads the stream must not learn the key of this start.
        stderr_line_("truss: dropped a command request with a missing or wrong invoke key from " +
                     printable_origin(request.origin));
        return dropped();
    }
    auto fields = read_fields(parsed);
    if (!fields) {
        // From here the key was right, so syntax errors reject and the page receives the reason.
        return rejected(fields.error());
    }
    const RequestOrigin origin = classify_origin(request.origin);
    const permissions::CommandRequest access{
        .own_origin = origin == RequestOrigin::own,
        .page_origin = request.origin,
        .window = request.window,
        .webview = request.window,
    };
    // The invocation holds references into fields, which outlives the call to route.
    const Invocation invocation{fields->command, fields->args, fields->headers, origin};
    return answer(route(fields->command, invocation, access));
}

CommandResult CommandBridge::route(std::string_view full_name, const Invocation& invocation,
                                   const permissions::CommandRequest& request) const {
    const permissions::AccessDecision decision = decide_(full_name, request);
    if (const auto* refused = std::get_if<permissions::Refused>(&decision)) {
        return unexpected(refused->message);
    }
    // A channel fetch goes to the channel plugin's fetch command under the fixed names, keeping
    // the request's args, headers and origin.
    if (std::holds_alternative<permissions::ToChannelFetch>(decision)) {
        const permissions::ToPlugin fetch{std::string(channel_plugin_name),
                                          std::string(channel_fetch_command)};
        const Invocation call{fetch.command, invocation.args, invocation.headers, invocation.origin};
        // An empty optional means no plugin answered, which becomes the not-found message.
        if (auto result = plugins_(fetch.plugin, call)) {
            return std::move(*result);
        }
        return unexpected(permissions::command_not_found_message(fetch));
    }
    if (const auto* plugin = std::get_if<permissions::ToPlugin>(&decision)) {
        const Invocation call{plugin->command, invocation.args, invocation.headers, invocation.origin};
        if (auto result = plugins_(plugin->plugin, call)) {
            return std::move(*result);
        }
        return unexpected(permissions::command_not_found_message(*plugin));
    }
    // The remaining alternative is ToAppHandler; std::get would throw if the variant held any
    // other.
    const auto& app = std::get<permissions::ToAppHandler>(decision);
    // An empty handler, or one that returns nothing, falls through to the not-found message.
    if (app_handler_) {
        if (auto result = app_handler_(invocation)) {
            return std::move(*result);
        }
    }
    return unexpected(permissions::command_not_found_message(app));
}

void write_stderr_line(std::string_view line) {
    std::string text(line);
    text.push_back('\n');
    // One unbuffered write of the bytes as they are (no C run time's text mode to turn the line feed
    // into two bytes), so lines from several threads do not interleave. A missing stream is fine, and a
    // line that cannot be written has nowhere else to go.
    (void)runtime::write_stderr(text);
}

} // namespace tressival::shell
