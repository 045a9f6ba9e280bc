/*
 * Tests PluginStore. Registering a plugin sets it up once with the settings the lookup gives for
 * its name and attaches it. Each initialize_all attaches every registered plugin again. A later
 * registration under the same name replaces the earlier one, a failed setup keeps the plugin out,
 * and dispatch reaches only the named plugin. make_channel_plugin must refuse reserved names.
 * CountingPlugin counts setups through an int the test owns, counts attaches itself, and answers
 * every call with its name.
 */
#include "shell/app_manager.hpp"

#include <gtest/gtest.h>

namespace tressival::shell {
namespace {

// Counts how often the store sets it up and attaches it.
class CountingPlugin final : public Plugin {
  public:
    CountingPlugin(std::string name, int* setups, bool fail = false)
        : name_(std::move(name)), setups_(setups), fail_(fail) {}
    std::string_view name() const override { return name_; }
    // The settings are recorded before the failure check, so they are kept even when fail_ makes
    // setup return an error.
    Result<void, ShellError> setup(AppManager&, const nlohmann::json& settings) override {
        ++*setups_;
        seen_settings = settings;
        if (fail_) {
            return unexpected(ShellError{"broken"});
        }
        return {};
    }
    void attach(AppManager&) override { ++attached; }
    // Answering with the plugin's name lets dispatch results show which plugin handled the call.
    std::optional<CommandResult> handle(const Invocation&) override { return CommandResult(name_); }

    nlohmann::json seen_settings;
    int attached = 0;

  private:
    std::string name_;
    int* setups_;
    bool fail_;
};

class PluginStoreTest : public ::testing::Test {
  protected:
    // Built with defaults and no-op callbacks; the tests use it only as the argument the store
    // passes on.
    AppManager manager_{ShellSettings{}, InvokeKey::generate(), "", "", CommandHandler{},
                        [](std::string_view) {}};
    PluginStore store_;
    // Only the name "configured" gets settings, {"level": 2}; every other name gets a null json.
    PluginStore::SettingsLookup settings_ = [](std::string_view name) {
        return name == "configured" ? nlohmann::json{{"level", 2}} : nlohmann::json();
    };
};

TEST_F(PluginStoreTest, SetsUpEachPluginOnceAndAttachesItEveryTime) {
    int setups = 0;
    auto plugin = std::make_unique<CountingPlugin>("configured", &setups);
    CountingPlugin* seen = plugin.get();
    ASSERT_TRUE(store_.register_plugin(std::move(plugin), manager_, settings_));
    ASSERT_TRUE(store_.initialize_all(manager_, settings_));
    ASSERT_TRUE(store_.initialize_all(manager_, settings_));
    EXPECT_EQ(setups, 1);
    // Three attaches: one at registration and one for each initialize_all, while setup ran only
    // once.
    EXPECT_EQ(seen->attached, 3);
    EXPECT_EQ(seen->seen_settings, (nlohmann::json{{"level", 2}}));
}

TEST_F(PluginStoreTest, UnconfiguredPluginsGetNullSettings) {
    int setups = 0;
    auto plugin = std::make_unique<CountingPlugin>("other", &setups);
    CountingPlugin* seen = plugin.get();
    // A non-null seed, so a null value afterwards proves setup replaced it.
    seen->seen_settings = 1;
    ASSERT_TRUE(store_.register_plugin(std::move(plugin), manager_, settings_));
    EXPECT_TRUE(seen->seen_settings.is_null());
}

TEST_F(PluginStoreTest, ARegistrationReplacesThePluginOfTheSameName) {
    int setups = 0;
    ASSERT_TRUE(store_.register_plugin(std::make_unique<CountingPlugin>("a", &setups), manager_, settings_));
    ASSERT_TRUE(store_.register_plugin(std::make_unique<CountingPlugin>("b", &setups), manager_, settings_));
    ASSERT_TRUE(store_.register_plugin(std::make_unique<CountingPlugin>("a", &setups), manager_, settings_));
    // Registering "a" again moves it after "b" rather than keeping its first place.
    EXPECT_EQ(store_.names(), (std::vector<std::string>{"b", "a"}));
}

TEST_F(PluginStoreTest, AFailedSetUpIsAnErrorAndLeavesThePluginOut) {
    int setups = 0;
    auto done =
        store_.register_plugin(std::make_unique<CountingPlugin>("bad", &setups, true), manager_, settings_);
    ASSERT_FALSE(done);
    // The store wraps the plugin's own error text with the plugin's name.
    EXPECT_EQ(done.error().message, "failed to initialize plugin `bad`: broken");
    EXPECT_TRUE(store_.names().empty());
}

TEST_F(PluginStoreTest, DispatchReachesOnlyTheNamedPlugin) {
    int setups = 0;
    ASSERT_TRUE(store_.register_plugin(std::make_unique<CountingPlugin>("a", &setups), manager_, settings_));
    const nlohmann::json args;
    const std::map<std::string, std::string> headers;
    const Invocation call{"x", args, headers, RequestOrigin::own};
    EXPECT_EQ(store_.dispatch("a", call)->value(), "a");
    EXPECT_FALSE(store_.dispatch("b", call).has_value());
}

TEST(ChannelPlugin, TakesNoReservedName) {
    for (std::string_view name : {"", "core", "window", "tray", "app"}) {
        auto made = make_channel_plugin(name);
        ASSERT_FALSE(made) << name;
        // rfind at position 0 checks that the message starts with "valid plugin".
        EXPECT_EQ(made.error().message.rfind("valid plugin", 0), 0u);
    }
    auto made = make_channel_plugin();
    ASSERT_TRUE(made);
    EXPECT_EQ((*made)->name(), "truss-ipc-channel");
}

} // namespace
} // namespace tressival::shell
