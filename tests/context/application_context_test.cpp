/*
 * Tests the application context built from the program's asset table. It checks the configuration,
 * identity, icons and permission manifests. It checks that pixel, asset and script data are
 * borrowed from constants, while the table and the three name texts are separate objects. It also
 * checks that a bad start page or version throws a fatal failure before the caller's storage is
 * written.
 */
#include "context/application_context.hpp"
#include "context/assets/program_asset_table.hpp"
#include "context/config/build_settings.hpp"
#include "runtime/fatal_failure.hpp"

#include <array>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tressival {
namespace {

// Fills an empty optional through the storage-taking overload and moves the context out. The
// dereference relies on a failed build throwing rather than returning with the storage empty.
ApplicationContext build_program_context() {
    std::optional<ApplicationContext> storage;
    build_application_context(storage, program_asset_table());
    return std::move(*storage);
}

TEST(ApplicationContext, HoldsEveryPieceOfTheProgram) {
    // The same call the context-build thread makes, here run on the test thread.
    const ApplicationContext context = run_context_builder(program_asset_table());

    EXPECT_EQ(context.configuration.product_name, "Tressival");
    EXPECT_EQ(context.configuration.version, "1.0.0");
    EXPECT_EQ(context.configuration.identifier, build_settings::application_identifier);
    ASSERT_EQ(context.configuration.app.windows.size(), 1u);
    EXPECT_EQ(context.configuration.app.windows[0].label, "main");
    EXPECT_EQ(context.configuration.app.windows[0].title, "Tressival");

    EXPECT_EQ(context.identity.name, "Tressival");
    EXPECT_EQ(context.identity.version, (SemanticVersion{1, 0, 0, "", ""}));
    // Comparing data pointers shows that the package name refers to the program's constant text,
    // not to a copy.
    EXPECT_EQ(context.identity.package_name.data(), program_package_name.data());

    EXPECT_FALSE(context.application_icon.has_value());
    EXPECT_FALSE(context.view_start_scripts.has_value());
    ASSERT_TRUE(context.window_icon.has_value());
    EXPECT_EQ(context.window_icon->pixel_width, 16u);
    EXPECT_EQ(context.window_icon->pixel_height, 16u);
    // 16 × 16 pixels at 4 bytes each gives 1024 bytes.
    EXPECT_EQ(context.window_icon->pixel_data.size(), 1024u);

    std::vector<std::string> keys;
    // The vector comparison is order-sensitive, so it also fixes the order in which the manifests
    // are iterated.
    for (const auto& [key, manifest] : context.command_authority.manifests) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"core", "core:app", "core:event", "core:image", "core:menu",
                                              "core:path", "core:resources", "core:tray", "core:webview",
                                              "core:window"}));
    // An empty, default-constructed set: the program resolves no grants.
    EXPECT_EQ(context.command_authority.grants, permissions::ResolvedGrants{});
}

TEST(ApplicationContext, BorrowsConstantDataAndCopiesTheTable) {
    const EmbeddedAssetTable table = program_asset_table();
    const ApplicationContext first = run_context_builder(table);
    // Built through the storage overload, so the pointer checks cover both ways of building.
    const ApplicationContext second = build_program_context();

    // The icon's pixels are the same constant bytes in every context.
    EXPECT_EQ(first.window_icon->pixel_data.data(), default_window_icon().pixel_data.data());
    EXPECT_EQ(second.window_icon->pixel_data.data(), first.window_icon->pixel_data.data());

    // The context's table is its own object over the same constant asset data.
    ASSERT_NE(first.asset_source, nullptr);
    // Casting both to const void* lets the context's own table be compared by address with the
    // local one.
    EXPECT_NE(static_cast<const void*>(first.asset_source.get()), static_cast<const void*>(&table));
    ASSERT_EQ(first.asset_source->iterate_assets().size(), 1u);
    EXPECT_EQ(first.asset_source->iterate_assets()[0].key, "/index.html");
    // The stored bytes keep their address, so copying the table did not copy the asset data.
    EXPECT_EQ(first.asset_source->iterate_assets()[0].value.data(), table.iterate_assets()[0].value.data());
    EXPECT_TRUE(first.asset_source->get_asset("/index.html").has_value());
}

TEST(ApplicationContext, ProductNameIsThreeIndependentTexts) {
    ApplicationContext context = run_context_builder(program_asset_table());
    // product_name is an optional, hence the dereference. The references point into the context,
    // so editing one shows whether any storage is shared.
    std::string& config_name = *context.configuration.product_name;
    std::string& title = context.configuration.app.windows[0].title;
    std::string& identity_name = context.identity.name;
    EXPECT_NE(config_name.data(), title.data());
    EXPECT_NE(title.data(), identity_name.data());
    EXPECT_NE(config_name.data(), identity_name.data());

    // Editing the config name and clearing the identity name must leave the title and the version
    // unchanged.
    config_name = "Changed";
    identity_name.clear();
    EXPECT_EQ(title, "Tressival");
    EXPECT_EQ(context.configuration.version, "1.0.0");
}

TEST(ApplicationContext, CarriesCompiledInPageScriptsWithoutCopyingThem) {
    // Static storage outlives the build, so its address can be compared with the context's view.
    static constexpr std::array<std::string_view, 2> scripts = {"window.a = 1;", "window.b = 2;"};
    ContextTexts texts = program_context_texts();
    texts.view_start_scripts = scripts;
    std::optional<ApplicationContext> storage;
    // This overload takes the texts first, which lets the test replace the scripts.
    build_application_context(texts, storage, program_asset_table());
    ASSERT_TRUE(storage.has_value());
    ASSERT_TRUE(storage->view_start_scripts.has_value());
    EXPECT_EQ(storage->view_start_scripts->data(), scripts.data());
}

// A start page or version that does not parse ends the build before the caller's storage is written.
// Everything built so far is released on the way out; the sanitizer build's leak check proves it.
TEST(ApplicationContext, FailedParseLeavesTheStorageUnwritten) {
    struct Case {
        const char* label;
        std::string_view start_page;
        std::string_view version;
        std::string error_text; // part of the error's description
    };
    // The third case pairs a valid start page with a leading-zero version, so the failure comes
    // from the version parse after the start page succeeded.
    const Case cases[] = {
        {"start page", "not a url", "1.0.0", "not a url"},
        {"version", "https://orlimo.com/tressival/", "1.0", "1.0"},
        {"version after a good start page", "https://orlimo.com/tressival/", "01.0.0", "01.0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ContextTexts texts = program_context_texts();
        texts.start_page = c.start_page;
        texts.version = c.version;
        std::optional<ApplicationContext> storage;
        try {
            build_application_context(texts, storage, program_asset_table());
            // Reached only if no fatal failure was thrown.
            FAIL() << "the build returned";
        } catch (const runtime::FatalFailure& failure) {
            // rfind at position 0 is a prefix test: the message must begin with the held-error
            // message followed by ": ".
            EXPECT_EQ(failure.message().rfind(std::string(runtime::result_held_error_message) + ": ", 0), 0u)
                << failure.message();
            EXPECT_NE(failure.message().find(c.error_text), std::string::npos) << failure.message();
            EXPECT_STREQ(failure.location().file_name(), "src/context/application_context.cpp");
        }
        // Checked after the try block, so every case must leave the storage empty.
        EXPECT_FALSE(storage.has_value());
    }
}

} // namespace
} // namespace tressival
