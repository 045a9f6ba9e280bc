/*
 * Decides which grants cover a command request. resolve_command_access looks the full name up
 * among the denials first and returns nothing if any denial covers the request; otherwise it
 * collects the covering grants under that name. new_command_authority wraps the manifests and
 * grants with one empty cache per command scope.
 */
#include "context/permissions/command_authority.hpp"

#include <algorithm>
#include <utility>

namespace tressival::permissions {
namespace {

bool lists(const std::vector<std::string>& texts, std::string_view text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// An own-origin request is matched only by own_origin entries, and a remote one only by an exact
// origin; after that, its window or browser-view label must be listed. Example: an own-origin
// entry listing window "main" covers an own-origin request from "main" in any webview.
bool covers(const CommandGrant& entry, const CommandRequest& request) {
    const bool origin_matches =
        request.own_origin ? entry.own_origin : lists(entry.remote_origins, request.page_origin);
    return origin_matches && (lists(entry.windows, request.window) || lists(entry.webviews, request.webview));
}

const std::vector<CommandGrant>* entries_under(const TextMap<std::vector<CommandGrant>>& map, std::string_view name) {
    const auto found = map.find(name);
    return found == map.end() ? nullptr : &found->second;
}

} // namespace

CommandAuthority new_command_authority(ManifestMap manifests, ResolvedGrants grants) {
    std::map<std::uint64_t, ScopeCache> caches;
    // Scope keys arrive in ascending order, so each cache goes in at the end.
    for (const auto& scope : grants.command_scopes) caches.emplace_hint(caches.end(), scope.first, ScopeCache{});
    return CommandAuthority{std::move(manifests), std::move(grants), std::move(caches), ScopeCache{}};
}

std::vector<const CommandGrant*> resolve_command_access(const CommandAuthority& authority,
                                                        std::string_view full_name,
                                                        const CommandRequest& request) {
    std::vector<const CommandGrant*> granted;
    if (const auto* denials = entries_under(authority.grants.denied_commands, full_name)) {
        const bool denied = std::any_of(denials->begin(), denials->end(),
                                        [&](const CommandGrant& entry) { return covers(entry, request); });
        if (denied) return granted;
    }
    if (const auto* grants = entries_under(authority.grants.allowed_commands, full_name)) {
        for (const auto& entry : *grants) {
            if (covers(entry, request)) granted.push_back(&entry);
        }
    }
    return granted;
}

} // namespace tressival::permissions
