// The GTK backend on its own, on the display the suite provides.
#include "shell/event_loop.hpp"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace tressival::shell {
namespace {

// A GTK fixture whose bridge drops every request; the loop is made in SetUp, so each test only
// runs it.
class GtkEventLoopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Without a display the test is skipped before any loop exists.
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "needs a display";
        }
        char pattern[] = "/tmp/truss-loop-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        // XDG_DATA_HOME points at the temporary directory, so the view profile is created there
        // and removed in TearDown.
        data_home_ = pattern;
        ::setenv("XDG_DATA_HOME", pattern, 1);
        auto made = platform::create_event_loop(ViewEnvironment{
            .profile_identifier = "com.example.tressival.win",
            .start_scripts = {},
            .bridge =
                [](const TransportRequest&) {
                    // These windows load a blank page with no start scripts, so the bridge answer
                    // is never shown to a page.
                    return BridgeAnswer{BridgeAnswer::Kind::dropped, {}};
                },
            .own_origin = {},
        });
        ASSERT_TRUE(made) << made.error().message;
        loop_ = std::move(*made);
    }
    void TearDown() override {
        // The loop is destroyed before its profile directory is removed.
        loop_.reset();
        if (!data_home_.empty()) {
            std::filesystem::remove_all(data_home_);
        }
    }

    static WindowSpec window(std::string label, std::optional<std::string> parent = std::nullopt) {
        WindowSpec spec;
        spec.label = std::move(label);
        spec.parent = std::move(parent);
        spec.start_url = "about:blank";
        spec.visible = false;
        return spec;
    }

    std::filesystem::path data_home_;
    std::unique_ptr<EventLoop> loop_;
};

TEST_F(GtkEventLoopTest, AChildWindowNeedsItsParentMadeFirst) {
    std::vector<std::string> errors;
    // Windows are made inside run: child succeeds because main already exists, and orphan alone
    // fails; the code passed to exit is what run returns.
    const int code = loop_->run([&] {
        for (const WindowSpec& spec :
             {window("main"), window("child", "main"), window("orphan", "nowhere")}) {
            if (auto made = loop_->create_window(spec, std::nullopt); !made) {
                errors.push_back(made.error().message);
            }
        }
        loop_->exit(7);
    });
    EXPECT_EQ(code, 7);
    EXPECT_EQ(errors,
              (std::vector<std::string>{"the parent window `nowhere` of window `orphan` does not exist"}));
    EXPECT_TRUE(std::filesystem::is_directory(data_home_ / "com.example.tressival.win"));
}

TEST_F(GtkEventLoopTest, AnIconWithTheWrongByteCountIsLeftOut) {
    // Four bytes short of a 16 by 16 RGBA buffer; the window is still made, without the icon.
    const std::vector<std::uint8_t> pixels(16 * 16 * 4 - 4, 255);
    const int code = loop_->run([&] {
        EXPECT_TRUE(loop_->create_window(window("main"), WindowIcon{pixels, 16, 16}));
        loop_->exit(0);
    });
    EXPECT_EQ(code, 0);
}

} // namespace
} // namespace tressival::shell
