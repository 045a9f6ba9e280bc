#pragma once

#include "context/permissions/command_authority.hpp"

#include <string>
#include <string_view>
#include <variant>

// What the command bridge does with one request whose per-start key matched. The window shell calls
// this with its lock on the authority held; nothing here touches a platform.
namespace tressival::permissions {

// The prefix of a plugin command's full name: "plugin:<plugin>|<command>".
inline constexpr std::string_view plugin_command_prefix = "plugin:";

// The bridge's own channel-data plugin and its fetch command. The fetch passes without a grant.
inline constexpr std::string_view channel_plugin_name = "truss-ipc-channel";
inline constexpr std::string_view channel_fetch_command_name = "fetch";
inline constexpr std::string_view channel_fetch_command = "plugin:truss-ipc-channel|fetch";

// "plugin:" + plugin + "|" + command.
std::string full_command_name(std::string_view plugin, std::string_view command);

// The request goes to the named plugin, which receives the command name after the bar.
struct ToPlugin {
    std::string plugin{};
    std::string command{};
};

// The request goes to the application's command handler, which receives the full name.
struct ToAppHandler {
    std::string command{};
};

// The request goes to the channel-data plugin's fetch.
struct ToChannelFetch {};

// The request is refused; the page's call fails with `message`.
struct Refused {
    std::string message{};
};

using AccessDecision = std::variant<Refused, ToPlugin, ToAppHandler, ToChannelFetch>;

// Judges one request by its full command name as sent (any bytes). A name that starts with "plugin:" but
// has no bar, an empty plugin or command part, or bytes that are not UTF-8 is refused like any request
// without a grant. Refusal texts are always valid UTF-8: bytes that are not are shown as U+FFFD.
AccessDecision decide_command_access(const CommandAuthority& authority, std::string_view full_name,
                                     const CommandRequest& request);

// The refusal when a request passed but its plugin or the application's handler does not handle it:
// "Command {} not found", naming the command after the bar for a plugin, the full name otherwise.
std::string command_not_found_message(const ToPlugin& route);
std::string command_not_found_message(const ToAppHandler& route);

} // namespace tressival::permissions
