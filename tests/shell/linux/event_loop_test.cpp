// The GTK backend on its own, on the display the suite provides.
#include "shell/event_loop.hpp"

#include <cstdlib>
#include <filesystem>
#include <glib.h>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace tressival::shell {
namespace {

// Runs the platform GTK event loop on a real display, with a bridge that records each request's
// origin, body and window label and refuses it by echoing the body.
class GtkEventLoopTest : public ::testing::Test {
  protected:
    // What the views' bridge received, in arrival order.
    struct Received {
        std::vector<std::pair<std::string, std::string>> requests; // origin, body
        // Window label of each request, parallel to requests.
        std::vector<std::string> windows;
    };
    using Done = std::function<bool(const Received&)>;

    // Skips without a display, and points XDG_DATA_HOME at a fresh temporary directory so the view
    // profile is created there.
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "needs a display";
        }
        // mkdtemp replaces the XXXXXX in place and creates the directory.
        char pattern[] = "/tmp/truss-loop-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        data_home_ = pattern;
        ::setenv("XDG_DATA_HOME", pattern, 1);
    }
    void TearDown() override {
        // The loop is destroyed before its profile directory is removed.
        loop_.reset();
        if (!data_home_.empty()) {
            std::filesystem::remove_all(data_home_);
        }
    }

    // A loop whose bridge records each request, refuses it with its own body, and ends the loop with
    // 0 once `done` holds.
    void make_loop(
        std::vector<std::string> scripts = {}, OwnOriginResolver own_origin = {},
        Done done = [](const Received&) { return false; }, std::string bridge_script = {}) {
        auto made = platform::create_event_loop(ViewEnvironment{
            .profile_identifier = "com.example.tressival.win",
            .start_scripts = std::move(scripts),
            .bridge_script = std::move(bridge_script),
            .bridge =
                [this, done = std::move(done)](const TransportRequest& request) {
                    received_.requests.emplace_back(request.origin, request.body);
                    received_.windows.emplace_back(request.window);
                    if (done(received_)) {
                        // done is checked after each recorded request, so the loop ends from
                        // inside the bridge callback.
                        loop_->exit(0);
                    }
                    // The body is a JSON string, so page scripts read back "no: " plus their own
                    // text; the transport test expects status 400 for this rejected kind.
                    return BridgeAnswer{BridgeAnswer::Kind::rejected,
                                        "\"no: " + std::string(request.body) + "\""};
                },
            .own_origin = std::move(own_origin),
        });
        ASSERT_TRUE(made) << made.error().message;
        loop_ = std::move(*made);
    }

    // A hidden window on a blank page, optionally naming its parent by label.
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
    Received received_;
};

// Windows are made in order: child finds main already made, while orphan names a parent that does
// not exist and is the only failure. Making a window also creates the profile directory under
// XDG_DATA_HOME.
TEST_F(GtkEventLoopTest, AChildWindowNeedsItsParentMadeFirst) {
    make_loop();
    std::vector<std::string> errors;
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
    make_loop();
    // Four bytes short of 16 by 16 by 4; create_window still succeeds, leaving the icon out
    // instead of failing the window.
    const std::vector<std::uint8_t> pixels(16 * 16 * 4 - 4, 255);
    const int code = loop_->run([&] {
        EXPECT_TRUE(loop_->create_window(window("main"), WindowIcon{pixels, 16, 16}));
        loop_->exit(0);
    });
    EXPECT_EQ(code, 0);
}

// Both transports, the web-process message and the scheme fetch, carry each request from the bridge's
// own script world with the origin the engine gives its document (whatever Origin header the document
// asks for) and bring the answer back; the page's own world never sees the web-process transport.
TEST_F(GtkEventLoopTest, BothTransportsCarryTheEngineOriginBothWays) {
    // Runs as a start script in the page's world; it reports through the fetch transport whether
    // __truss_post__ is visible there.
    const std::string page_world = R"js(
      fetch("truss-ipc://localhost/x", {method: "POST", body: (self.origin === "null" ? "frame" : "top") +
                                        " page world sees " + typeof window.__truss_post__,
                                        headers: {"Content-Type": "text/plain"}});
    )js";
    // The bridge script: uses the message transport when present, then the fetch transport with an
    // Origin header naming another site, and sends each answer back as a new request.
    const std::string script = R"js(
      const post = window.__truss_post__;
      const name = self.origin === "null" ? "frame" : "top";
      if (typeof post === "function") {
        post(name + " message", (status, text) => post(name + " message answered " + status + " " + text, () => {}));
      }
      fetch("truss-ipc://localhost/x", {method: "POST", body: name + " fetch",
                                        headers: {"Content-Type": "text/plain", "Origin": "https://else.example"}})
        .then(r => r.text().then(t => fetch("truss-ipc://localhost/x", {method: "POST",
              body: name + " fetch answered " + r.status + " " + t, headers: {"Content-Type": "text/plain"}})));
    )js";
    // The top page is served on the own origin and embeds a data: frame, whose opaque origin is
    // reported as null.
    const std::string page =
        "<!DOCTYPE html><html><body><iframe src=\"data:text/html,<p>frame</p>\"></iframe></body></html>";
    make_loop(
        {page_world},
        [page](std::string_view) -> Result<OwnOriginAnswer, std::string> {
            return OwnOriginAnswer{"text/html", page};
        },
        [](const Received& r) {
            // Six reports end the loop: for each of top and frame, two answered reports and one
            // page-world report.
            int answered = 0;
            for (const auto& request : r.requests) {
                answered += request.second.find("answered") != std::string::npos ||
                            request.second.find("page world") != std::string::npos;
            }
            return answered == 6;
        },
        script);
    // Ends the run with code 1 after 30 seconds if not every report arrives; the source is removed
    // only on success, since on code 1 it has already fired and removed itself.
    const guint timeout = g_timeout_add_seconds(
        30,
        [](gpointer loop) {
            static_cast<EventLoop*>(loop)->exit(1);
            return G_SOURCE_REMOVE;
        },
        loop_.get());
    WindowSpec spec = window("main");
    spec.start_url = "truss://localhost/";
    const int code = loop_->run([&] { EXPECT_TRUE(loop_->create_window(spec, std::nullopt)); });
    if (code == 0) {
        g_source_remove(timeout);
    }
    ASSERT_EQ(code, 0) << "not every answer came back";
    std::map<std::string, std::string> origin_of;
    // Keyed by body, so the check does not depend on arrival order.
    for (const auto& [origin, body] : received_.requests) {
        origin_of[body] = origin;
    }
    const std::map<std::string, std::string> expected = {
        {"top message", "truss://localhost"},
        {"top message answered 400 \"no: top message\"", "truss://localhost"},
        {"top fetch", "truss://localhost"},
        {"top fetch answered 400 \"no: top fetch\"", "truss://localhost"},
        {"frame message", "null"},
        {"frame message answered 400 \"no: frame message\"", "null"},
        {"frame fetch", "null"},
        {"frame fetch answered 400 \"no: frame fetch\"", "null"},
        {"top page world sees undefined", "truss://localhost"},
        {"frame page world sees undefined", "null"},
    };
    EXPECT_EQ(origin_of, expected);
    // Every request, from top page or frame, is attributed to window main.
    EXPECT_EQ(received_.windows, std::vector<std::string>(received_.windows.size(), "main"));
}

} // namespace
} // namespace tressival::shell
