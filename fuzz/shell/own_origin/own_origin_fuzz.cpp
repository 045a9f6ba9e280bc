// Requests on the application's own origin, the input being the request's still-encoded path. Its
// decoded path follows the decoding rule written out below. With the program's table every path
// answers with the fallback page, typed "image/svg+xml" when the decoded path ends in ".svg" and
// "text/html" otherwise; with an empty source every path asks for its four candidates, "/index.html"
// last, and fails naming the decoded path.
#include "context/assets/program_asset_table.hpp"
#include "runtime/log.hpp"
#include "shell/own_origin/own_origin.hpp"
#include "support/check.hpp"
#include "support/utf8_oracle.hpp"

#include <string>
#include <vector>

namespace {

// The fallback page as the program serves it.
constexpr std::string_view fallback_page =
    "<!DOCTYPE html>\r\n"
    "<html><head><meta charset=\"utf-8\"><title>Tressival</title></head>\r\n"
    "<body><p>Loading\xE2\x80\xA6</p></body></html>\r\n";

// A source that holds nothing and remembers what it was asked for.
class EmptySource final : public tressival::AssetSource {
  public:
    void setup_assets() override {}
    std::optional<std::vector<std::uint8_t>> get_asset(std::string_view key) const override {
        asked.emplace_back(key);
        return std::nullopt;
    }
    std::span<const tressival::AssetEntry> iterate_assets() const noexcept override { return {}; }
    tressival::CspHashSequence content_security_hashes(std::string_view) const noexcept override { return {}; }

    mutable std::vector<std::string> asked;
};

// "/" and then non-empty components other than ".", joined by single "/".
bool is_asset_key(std::string_view key) {
    if (key == "/") {
        return true;
    }
    if (!key.starts_with('/') || key.ends_with('/') || key.find("//") != std::string_view::npos) {
        return false;
    }
    return key.find("/./") == std::string_view::npos && !key.ends_with("/.");
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The decoded path by the rule written out: one trailing "/" dropped; every "%" with two hex digits
// made its byte, any other "%" kept; every byte that starts no UTF-8 sequence, and NUL, made U+FFFD;
// "index.html" when nothing is left, else one leading "/" dropped.
std::string expected_path(std::string_view encoded) {
    if (encoded.ends_with('/')) {
        encoded.remove_suffix(1);
    }
    std::string bytes;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] == '%' && i + 2 < encoded.size() && hex_value(encoded[i + 1]) >= 0 &&
            hex_value(encoded[i + 2]) >= 0) {
            bytes.push_back(static_cast<char>(hex_value(encoded[i + 1]) * 16 + hex_value(encoded[i + 2])));
            i += 2;
        } else {
            bytes.push_back(encoded[i]);
        }
    }
    const std::string path = tressival::fuzz::with_replacements(bytes, tressival::fuzz::Nul::replaced);
    if (path.empty()) {
        return "index.html";
    }
    return path.front() == '/' ? path.substr(1) : path;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // With a sink installed the misses are put into words too; each line must be UTF-8.
    tressival::log::install_sink([](tressival::log::Level, std::string_view line) {
        FUZZ_CHECK(tressival::fuzz::is_utf8(line));
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    using namespace tressival;
    const std::string_view encoded = fuzz::as_text(data, size);

    const std::string path = shell::decode_request_path(encoded);
    FUZZ_CHECK(path == expected_path(encoded));
    FUZZ_CHECK(fuzz::is_utf8(path));
    FUZZ_CHECK(path.find('\0') == std::string::npos);
    FUZZ_CHECK(is_asset_key(shell::asset_key(path)));

    static const EmbeddedAssetTable program_table = program_asset_table();
    const auto answer = shell::resolve_own_origin_request(program_table, encoded);
    FUZZ_CHECK(answer.has_value());
    FUZZ_CHECK(std::string_view(reinterpret_cast<const char*>(answer->body.data()), answer->body.size()) ==
               fallback_page);
    FUZZ_CHECK(answer->content_type == (path.ends_with(".svg") ? "image/svg+xml" : "text/html"));

    const EmptySource empty;
    const auto missing = shell::resolve_own_origin_request(empty, encoded);
    FUZZ_CHECK(!missing.has_value());
    FUZZ_CHECK(missing.error().path == path);
    FUZZ_CHECK(empty.asked.size() == 4);
    FUZZ_CHECK(empty.asked.front() == shell::asset_key(path));
    FUZZ_CHECK(empty.asked.back() == "/index.html");
    for (const std::string& key : empty.asked) {
        FUZZ_CHECK(is_asset_key(key));
    }
    return 0;
}
