#pragma once

#include "context/permissions/permission_records.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tressival::permissions {

// Where a command request comes from, as the window shell knows it.
struct CommandRequest {
    // True for a document on the application's own origin, false for a remote page.
    bool own_origin = false;
    // The sending document's origin ("https://host[:port]"); only remote grants read it.
    std::string_view page_origin{};
    // Labels of the sending window and browser view.
    std::string_view window{};
    std::string_view webview{};
};

// One grant or denial of a command. It covers a request from a listed window or browser view, on the
// application's own origin when `own_origin` is set, or on a remote page whose origin is listed exactly.
// A remote grant always names its origins, so no entry can open a command to every site at once.
struct CommandGrant {
    bool own_origin = false;
    std::vector<std::string> remote_origins{};
    std::vector<std::string> windows{};
    std::vector<std::string> webviews{};
    // The key of the entry's scope in `ResolvedGrants::command_scopes`, when it has one.
    std::optional<std::uint64_t> scope{};

    bool operator==(const CommandGrant&) const = default;
};

// Allowed and denied values of one scope.
struct ScopeValues {
    std::vector<nlohmann::json> allow{};
    std::vector<nlohmann::json> deny{};

    bool operator==(const ScopeValues&) const = default;
};

// Scope values already resolved for a command, by the kind they were resolved as. Starts empty.
struct ScopeCache {
    TextMap<nlohmann::json> resolved{};

    bool operator==(const ScopeCache&) const = default;
};

// The program's grant set, resolved from its capabilities. Command keys are full command names. This
// program grants nothing: its set is the value-initialised one, every map empty and the flag false.
struct ResolvedGrants {
    TextMap<std::vector<CommandGrant>> allowed_commands{};
    TextMap<std::vector<CommandGrant>> denied_commands{};
    std::map<std::uint64_t, ScopeValues> command_scopes{};
    TextMap<ScopeValues> global_scopes{};
    // While false, a command without the plugin prefix from the own origin skips the access check.
    bool has_app_permission_list = false;

    bool operator==(const ResolvedGrants&) const = default;
};

// The window shell's permission checker. It keeps the manifests for the life of the process, although
// no check reads them; requests are judged by the grants alone. The shell holds its own lock around
// each check.
struct CommandAuthority {
    ManifestMap manifests{};
    ResolvedGrants grants{};
    std::map<std::uint64_t, ScopeCache> command_scope_caches{};
    ScopeCache global_scope_cache{};
};

// Keeps both inputs unchanged and makes a fresh cache for every key of `command_scopes`.
CommandAuthority new_command_authority(ManifestMap manifests, ResolvedGrants grants);

// The grants under `full_name` that cover the request; none when a denial under that name covers it
// (denials come first), when no grant covers it, or when neither map holds the name. The pointers stay
// valid as long as the authority does.
std::vector<const CommandGrant*> resolve_command_access(const CommandAuthority& authority,
                                                        std::string_view full_name,
                                                        const CommandRequest& request);

} // namespace tressival::permissions
