/*
 * Checks how the shell turns configuration into settings: window_spec resolving a start location
 * to the address the view loads, and settings_from_context applied to the program's own asset
 * table. The fixture tests cover the main window, its icon and identifier, the own-origin resolver
 * and the access decision.
 */
#include "context/assets/program_asset_table.hpp"
#include "shell/context_settings.hpp"
#include "shell/transport.hpp"

#include <gtest/gtest.h>

namespace tressival::shell {
namespace {

// Absolute addresses pass through unchanged, while relative and root-relative paths are joined to
// the platform's own origin, whose scheme differs on Windows.
TEST(WindowSpec, ResolvesTheStartLocationToAnAddressTheViewLoads) {
    struct Case {
        std::string_view url;
        std::string address;
    };
    // Application paths are served on the platform's own origin.
#if defined(_WIN32)
    const std::string own = "http://truss.localhost";
#else
    const std::string own = "truss://localhost";
#endif
    const Case cases[] = {
        {"https://orlimo.com/tressival/", "https://orlimo.com/tressival/"},
        {"http://127.0.0.1:8080/x?y=1", "http://127.0.0.1:8080/x?y=1"},
        {"index.html", own + "/index.html"},
        {"/nested/page.html", own + "/nested/page.html"},
        {"truss://localhost/other", "truss://localhost/other"},
    };
    for (const Case& c : cases) {
        // A fresh definition per case, so only the start location differs.
        WindowDefinition definition;
        definition.url = start_location_from_text(c.url);
        EXPECT_EQ(window_spec(definition).start_url, c.address) << c.url;
    }
}

// The program's own context, as the shell receives it.
class ProgramContext : public ::testing::Test {
  protected:
    // Built from the real asset table, so these tests check the values the program ships with.
    ShellSettings settings_ = settings_from_context(run_context_builder(program_asset_table()));
};

TEST_F(ProgramContext, DescribesTheMainWindowAndItsIcon) {
    ASSERT_EQ(settings_.windows.size(), 1u);
    const WindowSpec& main = settings_.windows[0];
    EXPECT_EQ(main.label, "main");
    EXPECT_EQ(main.title, "Tressival");
    EXPECT_EQ(main.width, 1180);
    EXPECT_EQ(main.height, 820);
    EXPECT_EQ(main.start_url, "https://orlimo.com/tressival/");
    ASSERT_TRUE(settings_.window_icon.has_value());
    EXPECT_TRUE(settings_.window_icon->valid());
    EXPECT_EQ(settings_.application_identifier, "com.orlimo.tressival.win");
    EXPECT_TRUE(settings_.view_start_scripts.empty());
    EXPECT_TRUE(settings_.plugin_settings("window").is_null());
}

TEST_F(ProgramContext, AnswersTheOwnOriginFromTheAssets) {
    // An unknown path still resolves to an HTML page, the one carrying the program's title.
    auto answer = settings_.own_origin("/no/such/page");
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer->content_type.substr(0, 9), "text/html");
    EXPECT_NE(answer->body.find("<title>Tressival</title>"), std::string::npos);
}

TEST_F(ProgramContext, DecidesWithTheEmptyGrantSet) {
    // A page from a remote origin asking for a window command; the empty grant set refuses it with
    // the ACL text.
    const permissions::CommandRequest remote{.own_origin = false, .page_origin = "https://orlimo.com"};
    const auto decision = settings_.decide("plugin:window|close", remote);
    ASSERT_TRUE(std::holds_alternative<permissions::Refused>(decision));
    EXPECT_EQ(std::get<permissions::Refused>(decision).message,
              "Command plugin:window|close not allowed by ACL");
}

} // namespace
} // namespace tressival::shell
