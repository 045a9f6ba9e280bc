#include "context/config/url.hpp"

#include "runtime/allocation.hpp"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <uriparser/Uri.h>

namespace tressival {

namespace {

// uriparser's allocations take the program's road when memory runs out: the allocation report and the
// abort, never a URL error or an exception that would read as a URL that does not parse.
void* uri_malloc(UriMemoryManager*, std::size_t size) {
    return runtime::allocate_or_abort(size);
}
void* uri_calloc(UriMemoryManager*, std::size_t count, std::size_t size) {
    return runtime::allocate_zeroed_or_abort(count, size);
}
void* uri_realloc(UriMemoryManager*, void* block, std::size_t size) {
    return runtime::reallocate_or_abort(block, size);
}
void* uri_reallocarray(UriMemoryManager*, void* block, std::size_t count, std::size_t size) {
    if (count != 0 && size > SIZE_MAX / count) {
        runtime::on_allocation_failure(SIZE_MAX, alignof(std::max_align_t));
    }
    return runtime::reallocate_or_abort(block, count * size);
}
void uri_free(UriMemoryManager*, void* block) {
    std::free(block);
}

UriMemoryManager memory_manager{uri_malloc, uri_calloc, uri_realloc, uri_reallocarray, uri_free, nullptr};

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
    ~ParsedUri() { uriFreeUriMembersMmA(&uri_, &memory_manager); }

    UriUriA* get() { return &uri_; }

  private:
    UriUriA uri_{};
};

bool has_authority(const UriUriA& uri) {
    return uri.hostText.first != nullptr || uri.hostData.ip4 != nullptr || uri.hostData.ip6 != nullptr ||
           uri.hostData.ipFuture.first != nullptr;
}

// The host as a URL writes it: an IPv6 address in brackets and in full, an IPvFuture address in
// brackets, any other host as its text.
std::string host_text(const UriUriA& uri) {
    if (uri.hostData.ip6 != nullptr) {
        std::string out = "[";
        for (int group = 0; group < 8; ++group) {
            char digits[8];
            std::snprintf(digits, sizeof digits, "%s%02x%02x", group == 0 ? "" : ":",
                          uri.hostData.ip6->data[2 * group], uri.hostData.ip6->data[2 * group + 1]);
            out.append(digits);
        }
        out.push_back(']');
        return out;
    }
    if (uri.hostData.ipFuture.first != nullptr) {
        return "[" + range_text(uri.hostData.ipFuture) + "]";
    }
    return range_text(uri.hostText);
}

// The path from its segments: after an authority each segment follows a "/"; without one, a "/" leads
// only an absolute path, which is "/" alone when it has no segment ("truss:/").
std::string path_text(const UriUriA& uri, bool authority) {
    std::string out;
    if (!authority && uri.absolutePath && uri.pathHead == nullptr) {
        return "/";
    }
    for (const UriPathSegmentA* segment = uri.pathHead; segment != nullptr; segment = segment->next) {
        if (authority || segment != uri.pathHead || uri.absolutePath) {
            out.push_back('/');
        }
        out.append(range_text(segment->text));
    }
    return out;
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
    if (uriParseSingleUriExMmA(parsed.get(), first, first + input.size(), &error_at, &memory_manager) !=
        URI_SUCCESS) {
        return fail(UrlError::Kind::invalid_syntax,
                    error_at != nullptr ? static_cast<std::size_t>(error_at - first) : 0);
    }
    const UriUriA& uri = *parsed.get();
    if (uri.scheme.first == nullptr) {
        return fail(UrlError::Kind::relative_without_base);
    }
    // With every allocation ending the process on refusal, the only failure left is a broken record.
    if (uriNormalizeSyntaxExMmA(parsed.get(), static_cast<unsigned int>(-1), &memory_manager) !=
        URI_SUCCESS) {
        return fail(UrlError::Kind::invalid_syntax);
    }

    // Every part is read from the normalised record; the text is put together from the same parts.
    Url url;
    url.scheme_ = range_text(uri.scheme);
    const bool authority = has_authority(uri);
    url.host_ = host_text(uri);
    const bool special = url.scheme_ == "http" || url.scheme_ == "https";
    if (special && url.host_.empty()) {
        return fail(UrlError::Kind::empty_host);
    }
    const std::string port = range_text(uri.portText);
    if (!port.empty()) {
        std::uint16_t number = 0;
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
        if (error != std::errc() || end != port.data() + port.size()) {
            return fail(UrlError::Kind::invalid_port);
        }
        url.port_ = number;
    }
    url.path_ = path_text(uri, authority);
    if (special && url.path_.empty()) {
        url.path_ = "/";
    }

    url.text_ = url.scheme_ + ":";
    if (authority) {
        url.text_ += "//";
        if (uri.userInfo.first != nullptr) {
            url.text_ += range_text(uri.userInfo) + "@";
        }
        url.text_ += url.host_;
        if (uri.portText.first != nullptr) {
            url.text_ += ":" + port;
        }
    } else if (url.path_.starts_with("//")) {
        // Without an authority a path may not begin with "//", or the text would read as one with the
        // path's first segment for its host ("x:/a/..//evil.example/"). The "/." in front keeps it a
        // path and changes nothing it names.
        url.text_ += "/.";
    }
    url.text_ += url.path_;
    if (uri.query.first != nullptr) {
        url.text_ += "?" + range_text(uri.query);
    }
    if (uri.fragment.first != nullptr) {
        url.text_ += "#" + range_text(uri.fragment);
    }
    return url;
}

} // namespace tressival
