/*
 * Drives AppManager::handle_request end to end with JSON request bodies and checks the kind and
 * body of each BridgeAnswer. The fixture builds a manager whose access decision is
 * permissions::decide_command_access over a default-constructed CommandAuthority, registers the
 * window and channel plugins, and collects every line the manager logs into lines_. Bodies without
 * the fixture's key are expected to be dropped with exactly one log line; bodies with the key but
 * malformed fields are rejected with an "invalid command request" text; well-formed requests are
 * refused or answered by origin and command. Two tests build their own manager with a command
 * handler to see how handler results reach the answer.
 */
#include "shell/app_manager.hpp"
#include "shell/transport.hpp"

#include <array>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace tressival::shell {
namespace {

// An origin other than the own one; for it the tests expect every command except the channel fetch
// to be refused by the ACL.
constexpr std::string_view remote = "http://127.0.0.1:8123";
// The origin the transport treats as the application's own; the comparison is exact, so the
// near-miss spellings in the first test count as foreign.
constexpr std::string_view own = transport::own_origin;

// A manager with the program's empty grant set, the real access decision and the shell's plugins.
class BridgeTest : public ::testing::Test {
  protected:
    // Builds the manager with an empty CommandHandler, so no application command is ever answered,
    // and a sink that appends each logged line to lines_ for the drop tests to count.
    BridgeTest() {
        manager_ = std::make_unique<AppManager>(settings_with_real_decision(), key_, "", "", CommandHandler{},
                                                [this](std::string_view line) { lines_.emplace_back(line); });
        // The channel fetch test pushes into this queue through state().get<ChannelDataQueue>(),
        // so the manager's state has to manage it here.
        manager_->state().manage<ChannelDataQueue>();
        // Plugin settings lookup that returns null JSON for every plugin name.
        auto lookup = [](std::string_view) { return nlohmann::json(); };
        // The window commands and the channel fetch used below exist only through these two
        // registrations.
        EXPECT_TRUE(manager_->plugins().register_plugin(make_builtin_plugin("window"), *manager_, lookup));
        EXPECT_TRUE(manager_->plugins().register_plugin(*make_channel_plugin(), *manager_, lookup));
    }

    // Settings whose access decision is the real one over this fixture's authority.
    ShellSettings settings_with_real_decision() {
        ShellSettings settings;
        // The lambda captures this, so settings built here must not outlive the fixture;
        // authority_ is consulted at each decision.
        settings.decide = [this](std::string_view name, const permissions::CommandRequest& request) {
            return permissions::decide_command_access(authority_, name, request);
        };
        return settings;
    }

    // body_ keeps the serialized text alive for the whole handle_request call; every request comes
    // from window "main".
    BridgeAnswer send(std::string_view origin, const nlohmann::json& request) {
        body_ = request.dump();
        return manager_->handle_request(TransportRequest{origin, body_, false, "main"});
    }

    // A well-formed request: the fixture's key text, the given command, empty args and the given
    // headers object.
    nlohmann::json request(std::string_view command,
                           nlohmann::json headers = nlohmann::json::object()) const {
        return {
            {"key", key_.text()}, {"cmd", command}, {"args", nlohmann::json::object()}, {"headers", headers}};
    }

    // Fixed bytes, so the key text is the same on every run.
    static std::array<std::uint8_t, 16> key_bytes() {
        return {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    }

    // Default-constructed authority the decision reads; the tests expect it to grant no plugin or
    // application command.
    permissions::CommandAuthority authority_;
    InvokeKey key_ = InvokeKey::from_bytes(key_bytes());
    // Every line the manager logs, in order; drops are expected to add exactly one each and
    // rejections none.
    std::vector<std::string> lines_;
    std::unique_ptr<AppManager> manager_;
    std::string body_;
};

// Returns the JSON string held in a rejected answer's body; for any other kind it records a failed
// expectation and returns an empty string, so callers can compare texts without parsing a body
// that is not a string.
std::string refusal(const BridgeAnswer& answer) {
    EXPECT_EQ(answer.kind, BridgeAnswer::Kind::rejected);
    return answer.kind == BridgeAnswer::Kind::rejected ? nlohmann::json::parse(answer.body).get<std::string>()
                                                       : "";
}

// From the own origin an unregistered command gets past the ACL and is reported as not found,
// while any other origin is refused by the ACL first; the channel fetch passes the ACL from either
// origin and fails only on its missing header.
TEST_F(BridgeTest, RefusesEveryCommandButTheFetchAsItsOriginDeserves) {
    struct Case {
        std::string_view origin;
        std::string_view command;
        std::string_view text;
    };
    const Case cases[] = {
        {remote, "plugin:window|close", "Command plugin:window|close not allowed by ACL"},
        {own, "plugin:window|close", "Command plugin:window|close not allowed by ACL"},
        {remote, "plugin:tray|new", "Command plugin:tray|new not allowed by ACL"},
        {own, "plugin:tray|new", "Command plugin:tray|new not allowed by ACL"},
        {remote, "greet", "Command greet not allowed by ACL"},
        {own, "greet", "Command greet not found"},
        // Only the exact own origin counts as own; the engine reports anything else as it is.
        {"truss://localhost.example", "greet", "Command greet not allowed by ACL"},
        {"truss://localhost:0", "greet", "Command greet not allowed by ACL"},
        {"truss://local%68ost", "greet", "Command greet not allowed by ACL"},
        {"TRUSS://localhost", "greet", "Command greet not allowed by ACL"},
        {"truss://localhost/", "greet", "Command greet not allowed by ACL"},
        {"null", "greet", "Command greet not allowed by ACL"},
        {"", "greet", "Command greet not allowed by ACL"},
        {remote, "plugin:truss-ipc-channel|fetch", "missing channel id header"},
        {own, "plugin:truss-ipc-channel|fetch", "missing channel id header"},
    };
    // The origin and command are streamed as failure context.
    for (const Case& c : cases) {
        EXPECT_EQ(refusal(send(c.origin, request(c.command))), c.text) << c.origin << " " << c.command;
    }
    // Rejections are answers, not drops, so none of them may log a line.
    EXPECT_TRUE(lines_.empty());
}

// Header names match regardless of case, and the value must be a plain decimal that fits the id
// type: empty, non-numeric, trailing space, negative and 4294967296 (one more than the largest
// 32-bit unsigned value) all read as missing.
TEST_F(BridgeTest, ChannelFetchReadsTheChannelItsHeaderNames) {
    const std::string fetch = "plugin:truss-ipc-channel|fetch";
    struct Case {
        nlohmann::json headers;
        std::string_view text;
    };
    const Case cases[] = {
        {{{"Truss-Channel-Id", "7"}}, "data not found"},
        {{{"truss-channel-id", "7"}}, "data not found"},
        {{{"Truss-Channel-Id", ""}}, "missing channel id header"},
        {{{"Truss-Channel-Id", "seven"}}, "missing channel id header"},
        {{{"Truss-Channel-Id", "7 "}}, "missing channel id header"},
        {{{"Truss-Channel-Id", "-1"}}, "missing channel id header"},
        {{{"Truss-Channel-Id", "4294967296"}}, "missing channel id header"},
        {{{"Other", "7"}}, "missing channel id header"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(refusal(send(remote, request(fetch, c.headers))), c.text) << c.headers.dump();
    }

    // Puts one item for channel 7 straight into the managed queue, with no producer involved.
    manager_->state().get<ChannelDataQueue>()->push(7, {{"chunk", 1}});
    const BridgeAnswer first = send(remote, request(fetch, {{"Truss-Channel-Id", "7"}}));
    ASSERT_EQ(first.kind, BridgeAnswer::Kind::resolved);
    EXPECT_EQ(nlohmann::json::parse(first.body), (nlohmann::json{{"chunk", 1}}));
    EXPECT_EQ(refusal(send(remote, request(fetch, {{"Truss-Channel-Id", "7"}}))), "data not found")
        << "fetched data leaves the queue: a second fetch finds none";
}

// Each body fails before any command lookup: wrong, lengthened or non-string key, no key, not
// JSON, not an object, invalid UTF-8, truncated and empty. Each must be dropped with an empty body
// and exactly one single-line log entry that shows neither the real key nor the one presented.
TEST_F(BridgeTest, DropsRequestsWithoutTheKeyAndSaysSoWithoutShowingIt) {
    // Twenty characters like a real key text, but not the fixture's.
    const std::string wrong = "HelloWorldHelloWorld";
    const std::vector<std::string> bodies = {
        nlohmann::json{{"key", wrong}, {"cmd", "greet"}}.dump(),
        nlohmann::json{{"key", key_.text() + "x"}, {"cmd", "greet"}}.dump(),
        nlohmann::json{{"key", 5}, {"cmd", "greet"}}.dump(),
        nlohmann::json{{"cmd", "greet"}}.dump(),
        "not json",
        "[\"" + key_.text() + "\"]",
        "{\"key\":\"" + key_.text() +
            "\",\"cmd\":\"gr\xff\xfe"
            "et\"}",                                          // not UTF-8
        "{\"key\":\"" + key_.text() + "\",\"cmd\":\"greet\"", // cut short
        "",
    };
    for (const std::string& body : bodies) {
        // Cleared per body so the size check counts only this request's line.
        lines_.clear();
        const BridgeAnswer answer = manager_->handle_request(TransportRequest{own, body, false, "main"});
        EXPECT_EQ(answer.kind, BridgeAnswer::Kind::dropped) << body;
        EXPECT_TRUE(answer.body.empty());
        ASSERT_EQ(lines_.size(), 1u) << body;
        EXPECT_EQ(lines_[0].find(key_.text()), std::string::npos);
        EXPECT_EQ(lines_[0].find(wrong), std::string::npos);
        // A newline would let a presented value split into extra log lines.
        EXPECT_EQ(lines_[0].find('\n'), std::string::npos);
    }
}

// Valid request text followed by max_request_bytes spaces is over the limit; the second call sends
// an empty body with the boolean field set to true and is also expected to be dropped, so exactly
// two lines are logged.
TEST_F(BridgeTest, DropsBodiesLargerThanTheTransportTakes) {
    const std::string padding(transport::max_request_bytes, ' ');
    const std::string body = request("greet").dump() + padding;
    EXPECT_EQ(manager_->handle_request(TransportRequest{own, body, false, "main"}).kind,
              BridgeAnswer::Kind::dropped);
    EXPECT_EQ(manager_->handle_request(TransportRequest{own, "", true, "main"}).kind,
              BridgeAnswer::Kind::dropped);
    EXPECT_EQ(lines_.size(), 2u);
}

// Depth keeps the nested brackets (two bytes per level) plus the rest of the body under
// max_request_bytes; with a limit of 1,000,000, depth is 500,000 - 64 = 499,936. The ACL refusal
// shows the whole body was parsed rather than dropped.
TEST_F(BridgeTest, SurvivesDeeplyNestedArguments) {
    const std::size_t depth = transport::max_request_bytes / 2 - 64;
    const std::string body = "{\"key\":\"" + key_.text() +
                             "\",\"cmd\":\"greet\",\"args\":" + std::string(depth, '[') +
                             std::string(depth, ']') + "}";
    EXPECT_EQ(refusal(manager_->handle_request(TransportRequest{remote, body, false, "main"})),
              "Command greet not allowed by ACL");
}

// These bodies carry the right key, so each is rejected with a text starting "invalid command
// request: " and nothing is logged: missing, non-string or empty cmd, headers that are not an
// object, and a header value that is not a string.
TEST_F(BridgeTest, RejectsRequestsWithTheKeyButBadFields) {
    const nlohmann::json cases[] = {
        {{"key", key_.text()}},
        {{"key", key_.text()}, {"cmd", 3}},
        {{"key", key_.text()}, {"cmd", ""}},
        {{"key", key_.text()}, {"cmd", "greet"}, {"headers", "Truss-Channel-Id: 1"}},
        {{"key", key_.text()}, {"cmd", "greet"}, {"headers", {{"Truss-Channel-Id", 1}}}},
    };
    for (const auto& c : cases) {
        // rfind with position 0 succeeds only when the text starts with the prefix.
        EXPECT_EQ(refusal(send(remote, c)).rfind("invalid command request: ", 0), 0u) << c.dump();
    }
    EXPECT_TRUE(lines_.empty());
}

// Whether the handler returns an error or a value, text holding bytes that are not UTF-8 must
// still give a parseable JSON body, with the bad byte replaced by U+FFFD.
TEST_F(BridgeTest, AnswersEvenWhenAHandlerSpeaksInvalidUtf8) {
    AppManager manager(
        settings_with_real_decision(), key_, "", "",
        [](const Invocation& call) -> std::optional<CommandResult> {
            if (call.command == "refuse") {
                return CommandResult(unexpected(std::string("bad \xff byte")));
            }
            return CommandResult(nlohmann::json("bad \xfe byte"));
        },
        [](std::string_view) {});
    // From the own origin the decision lets application commands through to the handler, as
    // greet's not-found text in the first test shows.
    for (std::string_view command : {"refuse", "answer"}) {
        body_ = request(command).dump();
        const BridgeAnswer reply = manager.handle_request(TransportRequest{own, body_, false, "main"});
        EXPECT_EQ(nlohmann::json::parse(reply.body), "bad \uFFFD byte") << command;
    }
}

TEST_F(BridgeTest, GivesPassedCommandsToTheirHandler) {
    // A handler that answers one command stands in for an application's own handler.
    AppManager manager(
        settings_with_real_decision(), key_, "", "",
        [](const Invocation& call) -> std::optional<CommandResult> {
            // nullopt tells the manager this handler does not answer the command.
            if (call.command != "greet") {
                return std::nullopt;
            }
            return CommandResult(nlohmann::json{{"hello", call.args.value("name", "")}});
        },
        [](std::string_view) {});
    nlohmann::json greet = request("greet");
    // args are replaced after request() so the handler's value("name", "") finds the name.
    greet["args"] = {{"name", "Ada"}};
    body_ = greet.dump();
    const BridgeAnswer answer = manager.handle_request(TransportRequest{own, body_, false, "main"});
    ASSERT_EQ(answer.kind, BridgeAnswer::Kind::resolved);
    EXPECT_EQ(nlohmann::json::parse(answer.body), (nlohmann::json{{"hello", "Ada"}}));
}

} // namespace
} // namespace tressival::shell
