#pragma once

#include "runtime/result.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tressival {

// Why a text is not an absolute URL.
struct UrlError {
    enum class Kind {
        invalid_syntax,        // not a URI at all
        relative_without_base, // a relative reference, and no base was given
        empty_host,            // "http" or "https" with no host
        invalid_port,          // a port beyond 65535
    };

    Kind kind;
    std::string input;
    std::size_t position = 0; // where parsing stopped, for invalid syntax

    std::string debug_description() const;
};

// An absolute URL, owned and normalised: scheme and host in lower case, percent-escapes in upper case,
// dot segments removed, and an empty path of "http" or "https" written as "/".
class Url {
  public:
    // The whole normalised text, as a browser view is pointed at it.
    const std::string& text() const { return text_; }
    const std::string& scheme() const { return scheme_; }
    // The host as the normalised text writes it (an IPv6 address in brackets, written out in full);
    // empty when there is none.
    const std::string& host() const { return host_; }
    std::optional<std::uint16_t> port() const { return port_; }
    // The path, empty or starting with "/" for a URL with a host.
    const std::string& path() const { return path_; }

    friend bool operator==(const Url&, const Url&) = default;

  private:
    friend Result<Url, UrlError> parse_url(std::string_view text);
    Url() = default;

    std::string text_;
    std::string scheme_;
    std::string host_;
    std::optional<std::uint16_t> port_;
    std::string path_;
};

// Parses an absolute URL with no base and the default options.
Result<Url, UrlError> parse_url(std::string_view text);

} // namespace tressival
