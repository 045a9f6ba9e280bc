#pragma once

#include "shell/command.hpp"
#include "shell/invoke_key.hpp"
#include "shell/transport.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace tressival::shell {

// A request as the transport received it. `origin` is the serialised origin the browser engine
// attached to the request (pages cannot set it); empty when the engine gave none.
struct TransportRequest {
    std::string_view origin;
    std::string_view body;
    bool oversized = false;  // the body was longer than the transport reads
    std::string_view window; // label of the window whose view sent it
};

// The transport's answer, sent at once for every request.
struct BridgeAnswer {
    enum class Kind {
        resolved, // body: the result as JSON text
        rejected, // body: the refusal text as a JSON string
        dropped,  // no body; the page script settles nothing
    };
    Kind kind;
    std::string body;
};

// The status code that carries an answer of `kind` to the page script.
inline int answer_status(BridgeAnswer::Kind kind) {
    switch (kind) {
    case BridgeAnswer::Kind::resolved:
        return transport::status_resolved;
    case BridgeAnswer::Kind::rejected:
        return transport::status_rejected;
    case BridgeAnswer::Kind::dropped:
        break;
    }
    return transport::status_dropped;
}

// The origin class of an engine-reported origin: only the shell's own origin is "own".
RequestOrigin classify_origin(std::string_view engine_origin);

// The command bridge: checks each request's key, then routes it as the authority decides.
class CommandBridge {
  public:
    using PluginDispatch =
        std::function<std::optional<CommandResult>(std::string_view plugin, const Invocation&)>;
    using LineWriter = std::function<void(std::string_view line)>;

    CommandBridge(InvokeKey key, AccessDecider decide, PluginDispatch plugins, CommandHandler app_handler,
                  LineWriter stderr_line);

    BridgeAnswer handle(const TransportRequest& request) const;

  private:
    CommandResult route(std::string_view full_name, const Invocation& invocation,
                        const permissions::CommandRequest& request) const;

    InvokeKey key_;
    AccessDecider decide_;
    PluginDispatch plugins_;
    CommandHandler app_handler_;
    LineWriter stderr_line_;
};

// Writes one line to the standard error stream.
void write_stderr_line(std::string_view line);

} // namespace tressival::shell
