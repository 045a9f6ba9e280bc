// The command bridge on any request: the input is the origin the engine reported, a line feed, and the
// body. Against the program's empty grant set the answer is known in advance:
//   - a body that is no JSON object, or lacks this start's key, is dropped with one line on the error
//     stream that shows neither key;
//   - with the key, the channel-data fetch reads its channel (only channel 7 holds data here), a
//     command without the plugin prefix from the own origin is "Command {} not found", and every
//     other command is "Command {} not allowed by ACL", the name as sent;
//   - requests with the key but malformed fields are refused as invalid;
//   - every answer body is valid JSON, and every refusal a JSON string.
#include "shell/app_manager.hpp"
#include "shell/transport.hpp"
#include "support/check.hpp"
#include "support/text_checks.hpp"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using namespace tressival;

constexpr std::string_view fetch_command = "plugin:truss-ipc-channel|fetch";
constexpr std::uint32_t queued_channel = 7;

struct Bridge {
    Bridge() {
        shell::ShellSettings settings;
        settings.decide = [this](std::string_view name, const permissions::CommandRequest& request) {
            return permissions::decide_command_access(authority, name, request);
        };
        manager = std::make_unique<shell::AppManager>(std::move(settings), key, "", "", shell::CommandHandler{},
                                                      [this](std::string_view line) { lines.emplace_back(line); });
        manager->state().manage<shell::ChannelDataQueue>();
        const auto no_settings = [](std::string_view) { return json(); };
        for (std::string_view name : shell::builtin_plugin_names) {
            FUZZ_CHECK(manager->plugins().register_plugin(shell::make_builtin_plugin(name), *manager, no_settings));
        }
        FUZZ_CHECK(manager->plugins().register_plugin(*shell::make_channel_plugin(), *manager, no_settings));
    }

    static shell::InvokeKey make_key() {
        const std::array<std::uint8_t, 16> bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        return shell::InvokeKey::from_bytes(bytes);
    }

    permissions::CommandAuthority authority;
    shell::InvokeKey key = make_key();
    std::vector<std::string> lines;
    std::unique_ptr<shell::AppManager> manager;
};

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// The request names the queued channel in the plainest way.
bool names_queued_channel(const json& request) {
    const auto headers = request.find("headers");
    if (headers == request.end() || !headers->is_object()) {
        return false;
    }
    for (const auto& [name, value] : headers->items()) {
        if (equal_ignoring_ascii_case(name, "Truss-Channel-Id")) {
            return value == "7";
        }
    }
    return false;
}

bool fields_are_well_formed(const json& request) {
    const auto cmd = request.find("cmd");
    if (cmd == request.end() || !cmd->is_string() || cmd->get_ref<const std::string&>().empty()) {
        return false;
    }
    const auto headers = request.find("headers");
    if (headers == request.end()) {
        return true;
    }
    if (!headers->is_object()) {
        return false;
    }
    for (const auto& item : headers->items()) {
        if (!item.value().is_string()) {
            return false;
        }
    }
    return true;
}

std::string refusal_text(const shell::BridgeAnswer& answer) {
    FUZZ_CHECK(answer.kind == shell::BridgeAnswer::Kind::rejected);
    const json text = json::parse(answer.body, nullptr, false);
    FUZZ_CHECK(text.is_string());
    return text.get<std::string>();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    static Bridge bridge;
    const fuzz::Split input = fuzz::split_at(fuzz::as_text(data, size), '\n');
    const std::string_view origin = input.head;
    const std::string_view body = input.tail;

    auto* queue = bridge.manager->state().get<shell::ChannelDataQueue>();
    const json queued = {{"chunk", 1}, {"bytes", {0, 255}}};
    (void)queue->take(queued_channel);
    queue->push(queued_channel, queued);
    bridge.lines.clear();

    const shell::BridgeAnswer answer =
        bridge.manager->handle_request(shell::TransportRequest{origin, body, false, "main"});

    const json request = json::parse(body, nullptr, false);
    const auto key = request.is_object() ? request.find("key") : request.end();
    const bool keyed = request.is_object() && key != request.end() && *key == bridge.key.text();

    // A line shows the origin the engine reported, so it holds the key only when that origin does.
    const bool origin_holds_key = origin.find(bridge.key.text()) != std::string_view::npos;
    for (const std::string& line : bridge.lines) {
        FUZZ_CHECK(fuzz::has_no_control_bytes(line));
        FUZZ_CHECK(origin_holds_key || line.find(bridge.key.text()) == std::string::npos);
    }
    if (!keyed) {
        FUZZ_CHECK(answer.kind == shell::BridgeAnswer::Kind::dropped);
        FUZZ_CHECK(answer.body.empty());
        FUZZ_CHECK(bridge.lines.size() == 1);
        return 0;
    }
    FUZZ_CHECK(bridge.lines.empty());
    FUZZ_CHECK(answer.kind != shell::BridgeAnswer::Kind::dropped);

    if (!fields_are_well_formed(request)) {
        FUZZ_CHECK(refusal_text(answer).starts_with("invalid command request: "));
        return 0;
    }
    const std::string& command = request["cmd"].get_ref<const std::string&>();
    if (command == fetch_command) {
        if (answer.kind == shell::BridgeAnswer::Kind::resolved) {
            FUZZ_CHECK(json::parse(answer.body, nullptr, false) == queued);
            FUZZ_CHECK(!queue->take(queued_channel).has_value());
            return 0;
        }
        FUZZ_CHECK(!names_queued_channel(request));
        const std::string text = refusal_text(answer);
        FUZZ_CHECK(text == "missing channel id header" || text == "data not found");
        return 0;
    }
    const bool own = origin == shell::transport::own_origin;
    const std::string expected = own && !command.starts_with("plugin:") ? "Command " + command + " not found"
                                                                         : "Command " + command + " not allowed by ACL";
    FUZZ_CHECK(refusal_text(answer) == expected);
    return 0;
}
