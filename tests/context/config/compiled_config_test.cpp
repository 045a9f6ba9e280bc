/*
 * Checks the application configuration that build_application_config assembles from the
 * compiled-in build settings. The fixture builds a fresh ApplicationConfig before each test and
 * stops that test if the build fails. The tests then read the config's names, its single window,
 * the settings read at run time, the packaging paths and the hash seeds of its maps. The last test
 * calls the two-argument overload with a start page that has no scheme, and expects the URL error
 * to come through unchanged.
 */
#include "context/config/build_settings.hpp"
#include "context/config/compiled_config.hpp"

#include <gtest/gtest.h>
#include <variant>

namespace tressival {
namespace {

// This test links the shipped program's default build settings.
class CompiledConfig : public testing::Test {
  protected:
    // A fatal assertion here ends SetUp early, and Google Test then skips the test body, so no
    // test reads a config that failed to build.
    void SetUp() override {
        auto built = build_application_config();
        ASSERT_TRUE(built.has_value()) << built.error().debug_description();
        config = std::move(*built);
    }
    ApplicationConfig config;
};

TEST_F(CompiledConfig, NamesTheProductItsVersionAndTheIdentifierOfTheDefaultHost) {
    EXPECT_EQ(config.product_name, "Tressival");
    EXPECT_EQ(config.version, "1.0.0");
    EXPECT_EQ(config.identifier, "com.orlimo.tressival.win");
    EXPECT_FALSE(config.schema.has_value());
    EXPECT_FALSE(config.main_executable_name.has_value());
    EXPECT_TRUE(build_settings::view_start_scripts.empty());
}

TEST_F(CompiledConfig, HoldsExactlyTheMainWindowWithFiveValuesOfItsOwn) {
    ASSERT_EQ(config.app.windows.size(), 1u);
    const WindowDefinition& window = config.app.windows.front();

    WindowDefinition expected;
    expected.url = ExternalUrl{parse_url("https://orlimo.com/tressival/").value()};
    expected.title = "Tressival";
    expected.width = 1180;
    expected.height = 820;
    // The whole definition is compared with one that sets only these four fields, which shows that
    // every other setting equals what a default-constructed WindowDefinition holds.
    EXPECT_TRUE(window == expected) << "every setting but url, title, width and height keeps its default";
    EXPECT_EQ(window.label, "main");
    EXPECT_TRUE(window.create);
    EXPECT_FALSE(window.data_directory.has_value()) << "the profile folder follows the identifier";
}

TEST_F(CompiledConfig, ProductNameAndTitleAreSeparateCopies) {
    const std::string& title = config.app.windows.front().title;
    EXPECT_EQ(title, *config.product_name);
    // Distinct data pointers show that the title owns its own buffer, so changing one string
    // leaves the other as it was.
    EXPECT_NE(title.data(), config.product_name->data());
}

TEST_F(CompiledConfig, WhatTheShellReadsAtRunTimeKeepsItsDefaults) {
    EXPECT_FALSE(config.app.security.freeze_prototype);
    EXPECT_TRUE(config.app.security.capabilities.empty());
    const auto* installer =
        std::get_if<WebView2InstallerChoice>(&config.bundle.windows_packaging.webview2_provisioning);
    // get_if yields null unless the installer alternative is active, and the assertion stops the
    // test before the dereference below.
    ASSERT_NE(installer, nullptr) << "a fixed runtime would change the environment at start-up";
    EXPECT_TRUE(installer->silent);
    EXPECT_TRUE(config.plugins.entries.empty());
    EXPECT_TRUE(config.plugins.settings_for("truss-ipc-channel").is_null());
}

TEST_F(CompiledConfig, PointsThePackagingStepAtTheFrontendFolderAndTheIcons) {
    ASSERT_TRUE(config.build.frontend_location.has_value());
    const auto* folder = std::get_if<std::filesystem::path>(&*config.build.frontend_location);
    ASSERT_NE(folder, nullptr);
    EXPECT_TRUE(folder->u8string() == u8"../dist") << folder->string();
    EXPECT_EQ(config.bundle.icon, (std::vector<std::string>{"icons/icon.ico", "icons/icon.png"}));
}

TEST_F(CompiledConfig, EveryMapHasSeedsOfItsOwn) {
    const HashSeeds seeds[] = {
        config.bundle.linux_packaging.deb_files.hash_function().seeds(),
        config.bundle.linux_packaging.rpm_files.hash_function().seeds(),
        config.bundle.macos_packaging.files.hash_function().seeds(),
        config.plugins.entries.hash_function().seeds(),
    };
    // The four maps are built in this order on one thread, so each takes that thread's pair with
    // k0 one above the previous map's and the same k1: if the deb map got k0 = n, the plugin
    // entries get n + 3.
    for (std::size_t i = 1; i < std::size(seeds); ++i) {
        EXPECT_EQ(seeds[i].k0, seeds[i - 1].k0 + 1) << "map " << i << " comes next on the building thread";
        EXPECT_EQ(seeds[i].k1, seeds[0].k1);
    }
}

TEST(CompiledConfigFromSettings, AStartPageThatDoesNotParseYieldsTheUrlError) {
    // Without a scheme the start page parses as relative with no base, and the builder returns
    // that UrlError instead of a config.
    const auto built = build_application_config("orlimo.com/tressival/", "com.orlimo.tressival.win");
    ASSERT_FALSE(built.has_value());
    EXPECT_EQ(built.error().kind, UrlError::Kind::relative_without_base);
    EXPECT_EQ(built.error().debug_description(), "relative URL without a base: \"orlimo.com/tressival/\"");
}

} // namespace
} // namespace tressival
