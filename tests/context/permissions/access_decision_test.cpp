/*
 * Checks how decide_command_access sorts a command call, from a remote page or from the
 * application's own origin, into one of four outcomes: Refused with a not-allowed-by-ACL message,
 * ToChannelFetch, ToAppHandler or ToPlugin. The first four tests share one authority built from
 * the built-in manifests with no grants. They show that with nothing granted, every built-in
 * plugin command is refused, the one channel fetch name passes, unprefixed names reach the
 * application only from the own origin, and malformed names are refused. The last test builds an
 * authority from explicit grants to show how a granted call is routed.
 */
#include "context/permissions/access_decision.hpp"

#include "context/permissions/builtin_command_names.hpp"
#include "context/permissions/builtin_manifests.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace tressival::permissions {
namespace {

// The two requests share the same window and webview and differ only in own_origin and page
// origin, so any difference in outcome comes from the origin.
const CommandRequest remote_page{.own_origin = false, .page_origin = "https://orlimo.com", .window = "main", .webview = "main"};
const CommandRequest own_origin{.own_origin = true, .page_origin = "http://app.localhost", .window = "main", .webview = "main"};

const CommandAuthority& program_authority() {
    // Built once, on the first call, and then shared by the tests. Because ResolvedGrants is
    // empty, nothing beyond the default rules is granted.
    static const auto authority = new_command_authority(build_builtin_manifests(), ResolvedGrants{});
    return authority;
}

std::string refusal(const AccessDecision& decision) {
    const auto* refused = std::get_if<Refused>(&decision);
    // Any outcome other than Refused returns a text that no expected message equals, so an
    // unexpected pass fails the comparison and shows in its output.
    return refused ? refused->message : "(not refused)";
}

std::string not_allowed(const std::string& shown) {
    return "Command " + shown + " not allowed by ACL";
}

TEST(DecideCommandAccess, RefusesEveryPluginCommandFromEitherOrigin) {
    const auto names = fixtures::builtin_command_names();
    // 163 is the sum of the nine command lists: 15 + 4 + 5 + 22 + 8 + 1 + 12 + 18 + 78.
    ASSERT_EQ(names.size(), 163u);
    for (const auto& name : names) {
        EXPECT_EQ(refusal(decide_command_access(program_authority(), name, remote_page)), not_allowed(name));
        EXPECT_EQ(refusal(decide_command_access(program_authority(), name, own_origin)), not_allowed(name));
    }
}

TEST(DecideCommandAccess, OnlyTheExactChannelFetchPassesWithoutAGrant) {
    for (const auto& request : {remote_page, own_origin}) {
        EXPECT_TRUE(std::holds_alternative<ToChannelFetch>(
            decide_command_access(program_authority(), "plugin:truss-ipc-channel|fetch", request)));
        // A trailing space, a dropped letter, an extra segment and an altered plugin name are all
        // refused, so only the whole exact string passes.
        for (const std::string near : {"plugin:truss-ipc-channel|fetch ", "plugin:truss-ipc-channel|fetc",
                                       "plugin:truss-ipc-channel|fetch|x", "plugin:truss-ipc-channel2|fetch"}) {
            EXPECT_EQ(refusal(decide_command_access(program_authority(), near, request)), not_allowed(near));
        }
    }
}

TEST(DecideCommandAccess, ACommandWithoutThePrefixGoesToTheHandlerOnlyFromTheOwnOrigin) {
    // None of these names starts with the lowercase prefix plugin:, so each one, the empty name
    // included, is treated as an application command.
    for (const std::string name : {"greet", "Plugin:window|close", "", "plugin window|close"}) {
        SCOPED_TRACE(name);
        const auto decision = decide_command_access(program_authority(), name, own_origin);
        const auto* handler = std::get_if<ToAppHandler>(&decision);
        ASSERT_NE(handler, nullptr);
        EXPECT_EQ(handler->command, name);
        EXPECT_EQ(command_not_found_message(*handler), "Command " + name + " not found");

        EXPECT_EQ(refusal(decide_command_access(program_authority(), name, remote_page)), not_allowed(name));
    }
}

// In the nul case the lengths are given explicitly: 3 + 1 + 4 + 1 = 9 bytes go in, and 11 come out
// once the last byte becomes the three-byte sequence that every invalid byte turns into in the
// shown name.
struct MalformedCase {
    std::string name;
    std::string shown;  // as the refusal names it
};

TEST(DecideCommandAccess, MalformedNamesAreRefusedAsNotAllowed) {
    const std::vector<MalformedCase> cases = {
        {"plugin:", "plugin:"},
        {"plugin:window", "plugin:window"},
        {"plugin:|close", "plugin:|close"},
        {"plugin:window|", "plugin:window|"},
        {"plugin:|", "plugin:|"},
        {"plugin:win\xFFow|close", "plugin:win\xEF\xBF\xBDow|close"},
        {"plugin:truss-ipc-channel|fetch\xC3", "plugin:truss-ipc-channel|fetch\xEF\xBF\xBD"},
        {"gr\xC0\xAF" "et", "gr\xEF\xBF\xBD\xEF\xBF\xBD" "et"},
        {std::string("nul\0byte\xFE", 9), std::string("nul\0byte\xEF\xBF\xBD", 11)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& request : {remote_page, own_origin}) {
            EXPECT_EQ(refusal(decide_command_access(program_authority(), c.name, request)), not_allowed(c.shown));
        }
    }
}

// With grants, a request that passes is routed by its name.
TEST(DecideCommandAccess, AGrantedRequestGoesToItsPluginOrTheHandler) {
    const CommandGrant main_window{.own_origin = true, .windows = {"main"}};
    ResolvedGrants grants;
    // Each name gets one grant limited to own-origin pages in window main, and remote_page has
    // own_origin false.
    grants.allowed_commands["plugin:window|title"] = {main_window};
    grants.allowed_commands["plugin:window|a|b"] = {main_window};
    grants.allowed_commands["greet"] = {main_window};
    grants.allowed_commands["plugin:|title"] = {main_window};
    grants.allowed_commands["plugin:window|"] = {main_window};
    grants.has_app_permission_list = true;
    // Unlike the shared authority, this one is built from an empty manifest map.
    const auto authority = new_command_authority({}, std::move(grants));

    const auto title = decide_command_access(authority, "plugin:window|title", own_origin);
    ASSERT_TRUE(std::holds_alternative<ToPlugin>(title));
    EXPECT_EQ(std::get<ToPlugin>(title).plugin, "window");
    EXPECT_EQ(std::get<ToPlugin>(title).command, "title");
    // The not-found message names only the part after the bar, not the full prefixed name.
    EXPECT_EQ(command_not_found_message(std::get<ToPlugin>(title)), "Command title not found");

    // The name splits at the first bar after the plugin name, so any later bar stays in the
    // command: here the plugin is window and the command is a|b.
    const auto split = decide_command_access(authority, "plugin:window|a|b", own_origin);
    ASSERT_TRUE(std::holds_alternative<ToPlugin>(split));
    EXPECT_EQ(std::get<ToPlugin>(split).plugin, "window");
    EXPECT_EQ(std::get<ToPlugin>(split).command, "a|b");

    EXPECT_TRUE(std::holds_alternative<ToAppHandler>(decide_command_access(authority, "greet", own_origin)));
    // An application permission list puts the own origin's unprefixed commands under the check too.
    EXPECT_EQ(refusal(decide_command_access(authority, "wave", own_origin)), not_allowed("wave"));
    // A grant does not make a malformed name dispatchable.
    EXPECT_EQ(refusal(decide_command_access(authority, "plugin:|title", own_origin)), not_allowed("plugin:|title"));
    EXPECT_EQ(refusal(decide_command_access(authority, "plugin:window|", own_origin)), not_allowed("plugin:window|"));
    // A grant for the own origin does not carry over to a remote page.
    EXPECT_EQ(refusal(decide_command_access(authority, "plugin:window|title", remote_page)),
              not_allowed("plugin:window|title"));
}

} // namespace
} // namespace tressival::permissions
