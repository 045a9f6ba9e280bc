/*
 * Tests how the shell answers requests for its own origin. decode_request_path turns the raw path
 * into text, asset_key turns it into keys, and resolve_own_origin_request tries candidate keys in
 * order against an AssetSource and types the bytes it finds. RecordingSource records every key it
 * is asked for. LogCapture swaps in a log sink for its lifetime, so the debug line for each miss
 * and the final error can be compared. The program's real asset table checks that any path falls
 * back to the index page.
 */
#include "shell/own_origin/own_origin.hpp"

#include "context/assets/program_asset_table.hpp"
#include "runtime/log.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using tressival::shell::resolve_own_origin_request;
using Bytes = std::vector<std::uint8_t>;

// Copies the characters of the text, with no terminator added.
Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Captures what would be logged while a test runs.
class LogCapture {
public:
    // The sink captures `this`, so the object must stay where it is: copying is deleted, which
    // also leaves no implicit move. The sink that install_sink hands back is restored by the
    // destructor.
    LogCapture()
        : previous_(tressival::log::install_sink([this](tressival::log::Level level, std::string_view line) {
              lines_.emplace_back(level, std::string(line));
          })) {}
    ~LogCapture() { tressival::log::install_sink(std::move(previous_)); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::pair<tressival::log::Level, std::string>>& lines() const { return lines_; }

private:
    // Declared before previous_, so lines_ exists before the constructor installs the sink that
    // writes to it.
    std::vector<std::pair<tressival::log::Level, std::string>> lines_;
    tressival::log::Sink previous_;
};

// An asset source over plain bytes that remembers which keys it was asked for.
class RecordingSource final : public tressival::AssetSource {
public:
    explicit RecordingSource(std::map<std::string, Bytes, std::less<>> assets) : assets_(std::move(assets)) {}

    void setup_assets() override {}
    // Every lookup is recorded, including lookups the test makes itself. That is why take_asked is
    // called again after the body comparison.
    std::optional<Bytes> get_asset(std::string_view key) const override {
        asked_.emplace_back(key);
        const auto found = assets_.find(key);
        return found == assets_.end() ? std::nullopt : std::optional<Bytes>(found->second);
    }
    // Resolution here uses only get_asset, so no listing and no hashes are needed.
    std::span<const tressival::AssetEntry> iterate_assets() const noexcept override { return {}; }
    tressival::CspHashSequence content_security_hashes(std::string_view) const noexcept override { return {}; }

    // Returns the recorded keys and empties the list in one step. It is const because asked_ is
    // mutable.
    std::vector<std::string> take_asked() const { return std::exchange(asked_, {}); }

private:
    std::map<std::string, Bytes, std::less<>> assets_;
    mutable std::vector<std::string> asked_;
};

TEST(OwnOrigin, EveryPathOfTheProgramShowsTheFallbackPage) {
    const tressival::EmbeddedAssetTable table = tressival::program_asset_table();
    // Dereferenced without a check: the program's assets must hold the index page.
    const Bytes page = *table.get_asset("/index.html");

    struct Case {
        const char* request;
        const char* content_type;
    };
    // Each path falls back to the index page. The type follows the requested path when its
    // extension decides, so "/logo.svg" is typed image/svg+xml although the body is the page;
    // otherwise the content decides, as for "/missing.js".
    const Case cases[] = {
        {"/", "text/html"},
        {"", "text/html"},
        {"/index.html", "text/html"},
        {"/index", "text/html"},
        {"/index.html/", "text/html"},
        {"/settings/profile", "text/html"},
        {"/settings/profile/", "text/html"},
        {"/missing.js", "text/html"},  // the content, not the extension, types the fallback page
        {"/logo.svg", "image/svg+xml"},
        {"/%69ndex.html", "text/html"},
        {"/caf%C3%A9", "text/html"},
        {"/%FF%FE", "text/html"},
        {"index.html", "text/html"},   // no asset key, yet a request that serving answers
        {"/INDEX.HTML", "text/html"},
        {"/../../etc/passwd", "text/html"},
    };
    for (const Case& c : cases) {
        const auto answer = resolve_own_origin_request(table, c.request);
        ASSERT_TRUE(answer.has_value()) << c.request;
        EXPECT_EQ(answer->body, page) << c.request;
        EXPECT_EQ(answer->content_type, c.content_type) << c.request;
    }
}

TEST(OwnOrigin, DecodesTheRequestPath) {
    struct Case {
        std::string_view encoded;
        std::string decoded;
    };
    // Traced: "/docs//" loses one leading and one trailing "/" and gives "docs/". "/" or "" gives
    // index.html. Each byte that is not valid UTF-8, and each NUL, becomes U+FFFD, so "/%E2%80"
    // gives two.
    const Case cases[] = {
        {"/", "index.html"},
        {"", "index.html"},
        {"/docs/", "docs"},
        {"//", ""},                        // one "/" dropped at each end, and nothing is left
        {"/docs//", "docs/"},              // only one trailing "/" is dropped
        {"/a%20b", "a b"},
        {"/caf%C3%A9", "caf\xC3\xA9"},
        {"/%2F", "/"},                     // an encoded "/" is decoded after the trailing one is dropped
        {"/100%", "100%"},                 // a "%" that starts no escape stays
        {"/%zz", "%zz"},
        {"/%FFok", "\xEF\xBF\xBDok"},      // not UTF-8: U+FFFD
        {"/%E2%80", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"/a%00b", "a\xEF\xBF\xBD" "b"},
        {std::string_view("/a\0%41", 6), "a\xEF\xBF\xBD" "A"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tressival::shell::decode_request_path(c.encoded), c.decoded) << c.encoded;
    }
}

TEST(OwnOrigin, TurnsPathsIntoAssetKeys) {
    // asset_key adds a leading "/", drops empty and "." segments and a trailing "/", and keeps
    // ".." as it is.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"index.html", "/index.html"}, {"", "/"}, {"a//b/", "/a/b"}, {"./a/./b", "/a/b"}, {"../a", "/../a"},
    };
    for (const auto& [path, key] : cases) {
        EXPECT_EQ(tressival::shell::asset_key(path), key) << path;
    }
}

TEST(OwnOrigin, TriesTheCandidatesInOrderAndLogsEachMiss) {
    const RecordingSource source({
        {"/index.html", bytes_of("<!DOCTYPE html><title>home</title>")},
        {"/about.html", bytes_of("<!DOCTYPE html><title>about</title>")},
        {"/docs/index.html", bytes_of("<!DOCTYPE html><title>docs</title>")},
        {"/app.js", bytes_of("export const answer = 42;\n")},
    });
    using tressival::log::Level;

    struct Case {
        const char* request;
        std::vector<std::string> asked;
        std::string_view answered_by;
        std::vector<std::string> debug_lines;
    };
    // Traced for "/nowhere": the key itself, then with ".html", then "/index.html" below it, then
    // the root "/index.html". Each miss before a hit logs one debug line naming the next
    // candidate, so "/docs/" stops at the third candidate with two lines.
    const Case cases[] = {
        {"/app.js", {"/app.js"}, "/app.js", {}},
        {"/about", {"/about", "/about.html"}, "/about.html",
         {"Asset `about` not found; fallback to about.html"}},
        {"/docs/", {"/docs", "/docs.html", "/docs/index.html"}, "/docs/index.html",
         {"Asset `docs` not found; fallback to docs.html",
          "Asset `docs` not found; fallback to docs/index.html"}},
        {"/nowhere", {"/nowhere", "/nowhere.html", "/nowhere/index.html", "/index.html"}, "/index.html",
         {"Asset `nowhere` not found; fallback to nowhere.html",
          "Asset `nowhere` not found; fallback to nowhere/index.html",
          "Asset `nowhere` not found; fallback to index.html"}},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case, so the lines of one case do not add up with the next.
        const LogCapture log;
        const auto answer = resolve_own_origin_request(source, c.request);
        ASSERT_TRUE(answer.has_value()) << c.request;
        EXPECT_EQ(source.take_asked(), c.asked) << c.request;
        EXPECT_EQ(answer->body, *source.get_asset(c.answered_by)) << c.request;
        source.take_asked();
        std::vector<std::pair<Level, std::string>> expected;
        for (const std::string& line : c.debug_lines) {
            expected.emplace_back(Level::debug, line);
        }
        EXPECT_EQ(log.lines(), expected) << c.request;
    }
}

TEST(OwnOrigin, FailsWhenNoCandidateIsAnAsset) {
    const RecordingSource source({{"/app.js", bytes_of("export {};")}});
    const LogCapture log;

    // "/settings/" misses all four candidates. That gives three debug lines and then one error
    // line, four in all; the error line's text equals debug_description.
    const auto answer = resolve_own_origin_request(source, "/settings/");
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error().debug_description(), "asset not found: settings");
    ASSERT_EQ(log.lines().size(), 4u);
    EXPECT_EQ(log.lines().back(), std::make_pair(tressival::log::Level::error, std::string("asset not found: settings")));
}

} // namespace
