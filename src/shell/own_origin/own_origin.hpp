#pragma once

#include "context/assets/asset_source.hpp"
#include "runtime/result.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// How the window shell answers a request on the application's own origin from its asset source.
// A request path is only ever a key into the asset source: nothing outside it is read.
namespace tressival::shell {

struct OwnOriginResponse {
    std::vector<std::uint8_t> body;
    std::string content_type;
};

struct AssetNotFound {
    std::string path; // the request path after decoding

    std::string debug_description() const { return "asset not found: " + path; }
};

// The path a request names: one trailing "/" dropped, percent-decoded (bytes that are not UTF-8
// become U+FFFD), "index.html" when nothing is left, else without one leading "/".
std::string decode_request_path(std::string_view encoded_path);

// The asset key for a decoded path: "/" followed by its non-empty components joined by "/" (a "."
// component names nothing and is dropped).
std::string asset_key(std::string_view path);

// Answers a request for `encoded_path` (the URL's path, still percent-encoded, without query or
// fragment): the first asset found among the path itself, the path with ".html", the path's
// "/index.html" and "index.html". Each miss is logged at debug level; when all four miss, the error
// is logged and returned. The body goes out as stored (no content-security policy is configured, so
// nothing is inserted into pages).
Result<OwnOriginResponse, AssetNotFound> resolve_own_origin_request(const AssetSource& assets,
                                                                    std::string_view encoded_path);

} // namespace tressival::shell
