#pragma once

#include "context/permissions/access_decision.hpp"
#include "runtime/result.hpp"

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace tressival::shell {

// Where a request came from, as the browser engine reports it (never as the page says).
enum class RequestOrigin { own, remote };

// Decides one request with the right key by its full command name; takes the shell's lock on the
// command authority around each decision.
using AccessDecider = std::function<permissions::AccessDecision(std::string_view full_name,
                                                                const permissions::CommandRequest&)>;

// One command request with the right key, as a handler receives it.
struct Invocation {
    std::string_view command; // after the vertical bar for a plugin; the full name otherwise
    const nlohmann::json& args;
    const std::map<std::string, std::string>& headers;
    RequestOrigin origin;
};

// A command's result, or the refusal text the page's Promise rejects with.
using CommandResult = Result<nlohmann::json, std::string>;

// A handler answers nothing for a command it does not handle.
using CommandHandler = std::function<std::optional<CommandResult>(const Invocation&)>;

} // namespace tressival::shell
