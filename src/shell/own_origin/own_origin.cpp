/*
 * Maps a percent-encoded request path to an asset and its MIME type. decode_request_path
 * normalises the path once. Four candidates are built from it, each is turned into a key by
 * asset_key, and they are looked up in order, the first hit winning. The type is guessed from the
 * decoded path and the body, and each miss is logged only when a log sink exists.
 */
#include "shell/own_origin/own_origin.hpp"

#include "context/permissions/utf8.hpp"
#include "runtime/hex_digit.hpp"
#include "runtime/log.hpp"
#include "shell/own_origin/content_type.hpp"

#include <array>
#include <optional>

namespace tressival::shell {
namespace {

// RFC 3986 percent-decoding; a "%" that starts no valid escape stays as it is.
std::string percent_decode(std::string_view encoded) {
    std::string decoded;
    decoded.reserve(encoded.size());
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        // An escape needs two hex digits after the '%': "a%2Fb" becomes "a/b", while "50%" and
        // "%zz" are copied unchanged.
        if (encoded[i] == '%' && i + 2 < encoded.size() && runtime::hex_digit(encoded[i + 1]) >= 0 &&
            runtime::hex_digit(encoded[i + 2]) >= 0) {
            decoded.push_back(static_cast<char>(runtime::hex_digit(encoded[i + 1]) * 16 +
                                                runtime::hex_digit(encoded[i + 2])));
            i += 2;
        } else {
            decoded.push_back(encoded[i]);
        }
    }
    return decoded;
}

// Each byte that is not part of valid UTF-8 becomes U+FFFD, and so does NUL: no asset name holds one.
std::string valid_utf8(const std::string& bytes) {
    const std::string repaired = permissions::with_replacement_characters(bytes);
    std::string text;
    text.reserve(repaired.size());
    for (char c : repaired) {
        // NUL is valid UTF-8 and survives the repair above, so it is replaced here by the
        // three-byte encoding of U+FFFD.
        if (c == '\0') {
            text += "\xEF\xBF\xBD";
        } else {
            text.push_back(c);
        }
    }
    return text;
}

// A candidate missed; `fallback` is the one tried next.
void log_miss(std::string_view path, std::string_view fallback) {
    if (log::has_sink()) {
        std::string line = "Asset `";
        line += path;
        line += "` not found; fallback to ";
        line += fallback;
        log::write(log::Level::debug, line);
    }
}

} // namespace

std::string decode_request_path(std::string_view encoded_path) {
    // Only one trailing slash is dropped, and before decoding: "docs/" is looked up as "docs",
    // while an encoded "%2F" at the end stays.
    if (encoded_path.ends_with('/')) {
        encoded_path.remove_suffix(1);
    }
    std::string path = valid_utf8(percent_decode(encoded_path));
    // An empty request or a lone "/" both end up here and name the root page.
    if (path.empty()) {
        return "index.html";
    }
    // Only one leading slash goes, so "//a" keeps one, which asset_key then ignores as an empty
    // component.
    if (path.front() == '/') {
        path.erase(0, 1);
    }
    return path;
}

std::string asset_key(std::string_view path) {
    std::string key;
    key.reserve(path.size() + 1);
    // Each pass takes the text up to the next slash, skipping empty and "." components: "a//./b/"
    // gives "/a/b", and "." alone gives the root key "/".
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view component = path.substr(0, slash);
        if (!component.empty() && component != ".") {
            key += '/';
            key += component;
        }
        path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
    }
    return key.empty() ? std::string("/") : key;
}

Result<OwnOriginResponse, AssetNotFound> resolve_own_origin_request(const AssetSource& assets,
                                                                    std::string_view encoded_path) {
    std::string path = decode_request_path(encoded_path);

    // For "about" the keys tried are "/about", "/about.html", "/about/index.html" and
    // "/index.html", so the root page answers any path that no earlier candidate matches.
    const std::array<std::string, 4> candidates{path, path + ".html", path + "/index.html", "index.html"};
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        std::optional<std::vector<std::uint8_t>> body = assets.get_asset(asset_key(candidates[i]));
        if (body) {
            // Typed by the path that was asked for, not by the candidate that answered it.
            std::string type = guess_content_type(path, *body);
            return OwnOriginResponse{std::move(*body), std::move(type)};
        }
        // The last candidate has no successor, so its miss is reported only by the error log
        // below.
        if (i + 1 < candidates.size()) {
            log_miss(path, candidates[i + 1]);
        }
    }

    AssetNotFound error{std::move(path)};
    if (log::has_sink()) {
        log::write(log::Level::error, error.debug_description());
    }
    return unexpected(std::move(error));
}

} // namespace tressival::shell
