/*
 * Turns one command request into a route or a refusal. It asks resolve_command_access whether any
 * grant covers the name and refuses names that are not UTF-8. Names without the plugin prefix go
 * to the application's handler. Plugin names are split at their first bar, and the channel fetch
 * is let through before the grant is consulted.
 */
#include "context/permissions/access_decision.hpp"

#include "context/permissions/utf8.hpp"

#include <optional>

namespace tressival::permissions {

// The length check leaves exactly one byte between the plugin name and the command name, so
// together these checks tie the literal to its parts.
static_assert(channel_fetch_command.size() ==
                  plugin_command_prefix.size() + channel_plugin_name.size() + 1 + channel_fetch_command_name.size() &&
              channel_fetch_command.starts_with(plugin_command_prefix) &&
              channel_fetch_command.substr(plugin_command_prefix.size()).starts_with(channel_plugin_name) &&
              channel_fetch_command.ends_with(channel_fetch_command_name),
              "the fetch's full name is made of its plugin and command names");

namespace {

struct PluginCommand {
    std::string_view plugin;
    std::string_view command;
};

// The two parts of a plugin command's name, split at the first bar; nothing when either is missing.
std::optional<PluginCommand> split_plugin_command(std::string_view rest) {
    // For "a|b|c" the plugin is "a" and the command is "b|c"; "|x" and "x|" give nothing.
    const auto bar = rest.find('|');
    if (bar == std::string_view::npos || bar == 0 || bar + 1 == rest.size()) return std::nullopt;
    return PluginCommand{rest.substr(0, bar), rest.substr(bar + 1)};
}

std::string message(std::string_view command, std::string_view what) {
    return "Command " + with_replacement_characters(command) + std::string(what);
}

Refused not_allowed(std::string_view full_name) {
    return Refused{message(full_name, " not allowed by ACL")};
}

} // namespace

std::string full_command_name(std::string_view plugin, std::string_view command) {
    std::string name;
    name.reserve(plugin_command_prefix.size() + plugin.size() + 1 + command.size());
    name.append(plugin_command_prefix).append(plugin).append(1, '|').append(command);
    return name;
}

AccessDecision decide_command_access(const CommandAuthority& authority, std::string_view full_name,
                                     const CommandRequest& request) {
    const bool granted = !resolve_command_access(authority, full_name, request).empty();
    if (!is_valid_utf8(full_name)) return not_allowed(full_name);

    if (!full_name.starts_with(plugin_command_prefix)) {
        // With the value-initialised grants, an own-origin request for "greet" reaches the
        // handler, while a remote one is refused.
        if (granted || (request.own_origin && !authority.grants.has_app_permission_list)) {
            return ToAppHandler{std::string(full_name)};
        }
        return not_allowed(full_name);
    }

    const auto parts = split_plugin_command(full_name.substr(plugin_command_prefix.size()));
    if (!parts) return not_allowed(full_name);
    // This is reached only for valid UTF-8 names that split cleanly, and it comes before the grant
    // check, so the fetch needs no grant.
    if (full_name == channel_fetch_command) return ToChannelFetch{};
    if (!granted) return not_allowed(full_name);
    return ToPlugin{std::string(parts->plugin), std::string(parts->command)};
}

std::string command_not_found_message(const ToPlugin& route) {
    return message(route.command, " not found");
}

std::string command_not_found_message(const ToAppHandler& route) {
    return message(route.command, " not found");
}

} // namespace tressival::permissions
