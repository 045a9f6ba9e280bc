/*
 * Checks how a command authority is built and how it answers a request. `new_command_authority`
 * keeps the manifests and grants it is given. It also makes one empty `ScopeCache` for each key of
 * `command_scopes`, plus an empty global cache. `resolve_command_access` returns pointers to the
 * allowed grants of a command name that cover the request, and returns none when any denied grant
 * for that name covers it.
 */
#include "context/permissions/command_authority.hpp"

#include "context/permissions/builtin_command_names.hpp"
#include "context/permissions/builtin_manifests.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tressival::permissions {
namespace {

TEST(NewCommandAuthority, KeepsItsInputsAndMakesAnEmptyCacheForEveryCommandScope) {
    ResolvedGrants grants;
    // The only grant refers to scope 7, so scope 7 has a user.
    grants.allowed_commands["plugin:window|title"] = {CommandGrant{.own_origin = true, .windows = {"main"}, .scope = 7}};
    grants.command_scopes[7] = ScopeValues{.allow = {nlohmann::json{{"path", "$APPDATA/*"}}}};
    // Scope 3 has no grant that uses it, yet it still gets a cache, because caches follow the keys
    // of `command_scopes` and not the grants that name them.
    grants.command_scopes[3] = ScopeValues{};
    // A global scope adds nothing to the per-command caches, which is why exactly two are expected
    // below.
    grants.global_scopes["core:path"] = ScopeValues{.deny = {nlohmann::json("secret")}};
    grants.has_app_permission_list = true;

    const auto authority = new_command_authority(build_builtin_manifests(), grants);

    EXPECT_EQ(authority.manifests, build_builtin_manifests());
    EXPECT_EQ(authority.grants, grants);
    ASSERT_EQ(authority.command_scope_caches.size(), 2u);
    EXPECT_EQ(authority.command_scope_caches.at(3), ScopeCache{});
    EXPECT_EQ(authority.command_scope_caches.at(7), ScopeCache{});
    EXPECT_EQ(authority.global_scope_cache, ScopeCache{});
}

TEST(NewCommandAuthority, MakesNoCacheForTheEmptyGrantSet) {
    const auto authority = new_command_authority(build_builtin_manifests(), ResolvedGrants{});
    EXPECT_TRUE(authority.command_scope_caches.empty());
    EXPECT_EQ(authority.grants, ResolvedGrants{});
}

TEST(ResolveCommandAccess, TheEmptyGrantSetAllowsNothing) {
    const auto authority = new_command_authority(build_builtin_manifests(), ResolvedGrants{});
    auto names = fixtures::builtin_command_names();
    // The built-in name list is pinned at 163 entries so that a change to the fixture list shows
    // up here first.
    ASSERT_EQ(names.size(), 163u);
    // Adds names that have no manifest behind them, a bare name with no plugin prefix, and the
    // empty string.
    names.insert(names.end(), {"plugin:truss-ipc-channel|fetch", "plugin:nothing|here", "greet", ""});
    for (const auto& name : names) {
        for (const bool own_origin : {false, true}) {
            // Each name is tried from both the app's own origin and a remote page, so neither kind
            // of request can slip through an empty grant set.
            const CommandRequest request{.own_origin = own_origin,
                                         .page_origin = "https://orlimo.com",
                                         .window = "main",
                                         .webview = "main"};
            EXPECT_TRUE(resolve_command_access(authority, name, request).empty()) << name << " " << own_origin;
        }
    }
}

struct ResolveCase {
    const char* what;
    std::string name;
    CommandRequest request;
    std::vector<std::size_t> granted;  // indexes into the name's allowed entries
};

TEST(ResolveCommandAccess, ReturnsTheCoveringGrantsUnlessADenialCoversTheRequest) {
    ResolvedGrants grants;
    grants.allowed_commands["plugin:window|title"] = {
        CommandGrant{.own_origin = true, .windows = {"main"}},
        CommandGrant{.remote_origins = {"https://orlimo.com"}, .webviews = {"main"}},
    };
    grants.denied_commands["plugin:window|title"] = {
        CommandGrant{.remote_origins = {"https://orlimo.com"}, .windows = {"settings"}},
    };
    grants.allowed_commands["plugin:event|emit"] = {CommandGrant{.own_origin = true, .windows = {"main"}}};
    grants.denied_commands["plugin:event|emit"] = {CommandGrant{.own_origin = true, .webviews = {"main"}}};
    // No manifests are given, so the outcome of every case below depends on the grants alone.
    const auto authority = new_command_authority({}, std::move(grants));

    // In these cases a grant that lists only windows matches on the request's window, and one that
    // lists only webviews matches on its webview. Trace for "denied window": the remote origin is
    // listed and webview "main" matches allowed entry 1, but the denial lists that origin and
    // window "settings", so the result is empty. For "denial for another view", webview "side"
    // escapes the denial and window "main" keeps entry 0.
    const std::vector<ResolveCase> cases = {
        {"own origin, granted window", "plugin:window|title", {true, "", "main", "main"}, {0}},
        {"own origin, other window", "plugin:window|title", {true, "", "other", "main"}, {}},
        {"listed remote origin and view", "plugin:window|title", {false, "https://orlimo.com", "main", "main"}, {1}},
        {"unlisted remote origin", "plugin:window|title", {false, "https://evil.example", "main", "main"}, {}},
        {"remote page claims the own origin's grant", "plugin:window|title", {false, "", "main", "other"}, {}},
        {"denied window", "plugin:window|title", {false, "https://orlimo.com", "settings", "main"}, {}},
        {"denial covers the view", "plugin:event|emit", {true, "", "main", "main"}, {}},
        {"denial for another view", "plugin:event|emit", {true, "", "main", "side"}, {0}},
        {"names match exactly", "plugin:window|Title", {true, "", "main", "main"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<const CommandGrant*> expected;
        // The expected pointers point into the authority's own stored grant vector. The comparison
        // is by address, so the result must point at those stored entries and not at copies.
        for (const auto index : c.granted) expected.push_back(&authority.grants.allowed_commands.at(c.name)[index]);
        EXPECT_EQ(resolve_command_access(authority, c.name, c.request), expected);
    }
}

} // namespace
} // namespace tressival::permissions
