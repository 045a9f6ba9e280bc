/*
 * Parses an absolute URL with uriparser into a Url. The input is parsed, refused if it has no
 * scheme, normalised and written back out as text, and that text is parsed a second time so that
 * scheme, host, port and path are read from it. ParsedUri frees each parse result when parse_url
 * returns, on failure paths as well.
 */
#include "context/config/url.hpp"

#include <charconv>
#include <new>
#include <uriparser/Uri.h>

namespace tressival {

namespace {

// A part given as null pointers yields an empty string, the same as a part that is present but
// empty.
std::string range_text(const UriTextRangeA& range) {
    if (range.first == nullptr || range.afterLast == nullptr) {
        return {};
    }
    return std::string(range.first, range.afterLast);
}

// Owns uriparser's parse result for the length of one call.
class ParsedUri {
  public:
    ParsedUri() = default;
    ParsedUri(const ParsedUri&) = delete;
    ParsedUri& operator=(const ParsedUri&) = delete;
    ~ParsedUri() { uriFreeUriMembersA(&uri_); }

    UriUriA* get() { return &uri_; }

  private:
    UriUriA uri_{};
};

std::string to_text(const UriUriA* uri) {
    int required = 0;
    if (uriToStringCharsRequiredA(uri, &required) != URI_SUCCESS) {
        throw std::bad_alloc();
    }
    // written counts the terminating zero, so the resize to written - 1 leaves just the
    // characters: a required length of 18 gives a 19-byte buffer and a final size of 18.
    std::string text(static_cast<std::size_t>(required) + 1, '\0');
    int written = 0;
    if (uriToStringA(text.data(), uri, required + 1, &written) != URI_SUCCESS) {
        throw std::bad_alloc();
    }
    text.resize(static_cast<std::size_t>(written > 0 ? written - 1 : 0));
    return text;
}

} // namespace

Result<Url, UrlError> parse_url(std::string_view input) {
    auto fail = [&](UrlError::Kind kind, std::size_t position = 0) {
        return unexpected(UrlError{kind, std::string(input), position});
    };

    if (input.empty()) {
        return fail(UrlError::Kind::relative_without_base);
    }
    ParsedUri parsed;
    const char* const first = input.data();
    const char* error_at = nullptr;
    if (uriParseSingleUriExA(parsed.get(), first, first + input.size(), &error_at) != URI_SUCCESS) {
        return fail(UrlError::Kind::invalid_syntax,
                    error_at != nullptr ? static_cast<std::size_t>(error_at - first) : 0);
    }
    // Without a scheme the text is a relative reference, and with no base to resolve it against it
    // is refused.
    if (parsed.get()->scheme.first == nullptr) {
        return fail(UrlError::Kind::relative_without_base);
    }
    if (uriNormalizeSyntaxA(parsed.get()) != URI_SUCCESS) {
        throw std::bad_alloc();
    }

    // The parts are taken from the normalised text itself, so that they read as it does (uriparser
    // writes an IPv6 address out in full, for one).
    Url url;
    url.text_ = to_text(parsed.get());
    ParsedUri normal;
    if (uriParseSingleUriExA(normal.get(), url.text_.data(), url.text_.data() + url.text_.size(),
                             &error_at) != URI_SUCCESS) {
        return fail(UrlError::Kind::invalid_syntax);
    }
    const UriUriA* uri = normal.get();
    url.scheme_ = range_text(uri->scheme);
    url.host_ = range_text(uri->hostText);
    // hostText holds an IP literal without its brackets, so they are put back here to match the
    // text.
    if (uri->hostData.ip6 != nullptr || uri->hostData.ipFuture.first != nullptr) {
        url.host_.insert(url.host_.begin(), '[');
        url.host_.push_back(']');
    }
    const bool special = url.scheme_ == "http" || url.scheme_ == "https";
    if (special && url.host_.empty()) {
        return fail(UrlError::Kind::empty_host);
    }
    const std::string port = range_text(uri->portText);
    if (!port.empty()) {
        std::uint16_t number = 0;
        // A value above 65535 does not fit the 16-bit port, so from_chars fails: "70000" gives
        // invalid_port.
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
        if (error != std::errc() || end != port.data() + port.size()) {
            return fail(UrlError::Kind::invalid_port);
        }
        url.port_ = number;
    }

    // The path runs from the end of the scheme and authority to the query or fragment.
    std::size_t path_start = url.scheme_.size() + 1;
    if (url.text_.compare(path_start, 2, "//") == 0) {
        path_start = url.text_.find_first_of("/?#", path_start + 2);
        if (path_start == std::string::npos) {
            path_start = url.text_.size();
        }
    }
    std::size_t path_end = url.text_.find_first_of("?#", path_start);
    if (path_end == std::string::npos) {
        path_end = url.text_.size();
    }
    if (special && path_start == path_end) {
        url.text_.insert(url.text_.begin() + static_cast<std::ptrdiff_t>(path_start), '/');
        ++path_end;
    }
    url.path_ = url.text_.substr(path_start, path_end - path_start);
    return url;
}

} // namespace tressival
