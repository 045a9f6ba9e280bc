#pragma once

// The URL cases every parser of absolute URLs in the program must agree on, written out as the
// normalised results a browser view is pointed at. A parser's test runs both tables on it.
#include "context/config/url.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace tressival::url_cases {

struct ValidUrl {
    const char* name;
    const char* input;
    const char* text;
    const char* scheme;
    const char* host;
    std::optional<std::uint16_t> port;
    const char* path;
};

inline const ValidUrl valid[] = {
    {"StartPage", "https://orlimo.com/tressival/", "https://orlimo.com/tressival/", "https", "orlimo.com",
     std::nullopt, "/tressival/"},
    {"CaseAndDotSegments", "HTTPS://Orlimo.COM/a/../tressival/./", "https://orlimo.com/tressival/", "https",
     "orlimo.com", std::nullopt, "/tressival/"},
    {"EmptyHttpPathBecomesSlash", "http://127.0.0.1:8080?q=1#top", "http://127.0.0.1:8080/?q=1#top", "http",
     "127.0.0.1", 8080, "/"},
    {"Ipv6HostIsWrittenInFull", "http://[::1]:9000/x",
     "http://[0000:0000:0000:0000:0000:0000:0000:0001]:9000/x", "http",
     "[0000:0000:0000:0000:0000:0000:0000:0001]", 9000, "/x"},
    {"UserInfoIsNotTheHost", "https://user:pw@example.com/", "https://user:pw@example.com/", "https",
     "example.com", std::nullopt, "/"},
    {"EmptyQueryAndFragmentStay", "https://orlimo.com/a?#", "https://orlimo.com/a?#", "https", "orlimo.com",
     std::nullopt, "/a"},
    {"DoubleSlashPathAfterAHost", "https://orlimo.com//x", "https://orlimo.com//x", "https", "orlimo.com",
     std::nullopt, "//x"},
    {"CustomSchemeKeepsAnEmptyPath", "truss://localhost", "truss://localhost", "truss", "localhost",
     std::nullopt, ""},
    {"EmptyAuthorityIsKept", "file:///etc/hosts", "file:///etc/hosts", "file", "", std::nullopt,
     "/etc/hosts"},
    {"NoAuthority", "data:text/html,hello", "data:text/html,hello", "data", "", std::nullopt,
     "text/html,hello"},
    // Without an authority a path that comes to begin with "//" stays a path: the text keeps a "/." in
    // front of it, so that reading the text again never finds a host in it.
    {"DefaultPortIsKeptAsWritten", "https://orlimo.com:443/x", "https://orlimo.com:443/x", "https", "orlimo.com",
     443, "/x"},
    {"EscapesOfUnreservedCharactersAreDecodedTheRestUpperCase", "https://Orlimo.com/%7e%2f%41/a%2fb?Q=%7e#F%2f",
     "https://orlimo.com/~%2FA/a%2Fb?Q=~#F%2F", "https", "orlimo.com", std::nullopt, "/~%2FA/a%2Fb"},
    {"Ipv4InIpv6IsWrittenInFull", "http://[::FFFF:1.2.3.4]/", "http://[0000:0000:0000:0000:0000:ffff:0102:0304]/",
     "http", "[0000:0000:0000:0000:0000:ffff:0102:0304]", std::nullopt, "/"},
    // A root path without an authority is kept, and so is one that dot segments leave.
    {"RootPathWithoutAuthority", "truss:/", "truss:/", "truss", "", std::nullopt, "/"},
    {"DotSegmentsLeaveARootPath", "ls:.//", "ls:/", "ls", "", std::nullopt, "/"},
    {"DotSegmentBeforeDoubleSlashStaysAPath", "truss:/.//evil.example/x", "truss:/.//evil.example/x", "truss",
     "", std::nullopt, "//evil.example/x"},
    {"RemovedSegmentLeavesDoubleSlashAPath", "truss:/a/..//evil.example/", "truss:/.//evil.example/", "truss",
     "", std::nullopt, "//evil.example/"},
};

struct InvalidUrl {
    const char* name;
    std::string input;
    UrlError::Kind kind;
    const char* description;
};

inline const InvalidUrl invalid[] = {
    {"Empty", "", UrlError::Kind::relative_without_base, "relative URL without a base: \"\""},
    {"RelativePath", "index.html", UrlError::Kind::relative_without_base,
     "relative URL without a base: \"index.html\""},
    {"SpaceInHost", "https://exa mple.com/", UrlError::Kind::invalid_syntax,
     "invalid URL syntax at offset 11 of \"https://exa mple.com/\""},
    {"ZeroByteAndControlsAreEscaped", std::string("https://a\0b/\n", 13), UrlError::Kind::invalid_syntax,
     "invalid URL syntax at offset 9 of \"https://a\\x00b/\\x0a\""},
    {"HttpsWithoutHost", "https:///tressival/", UrlError::Kind::empty_host,
     "empty host: \"https:///tressival/\""},
    {"PortBeyond65535", "https://orlimo.com:65536/", UrlError::Kind::invalid_port,
     "invalid port number: \"https://orlimo.com:65536/\""},
    {"BracketInPath", "https://a.com/[x]", UrlError::Kind::invalid_syntax,
     "invalid URL syntax at offset 14 of \"https://a.com/[x]\""},
    {"NoAddressInBrackets", "http://[zz]/", UrlError::Kind::invalid_syntax,
     "invalid URL syntax at offset 8 of \"http://[zz]/\""},
    {"BrokenEscape", "https://a.com/%zz", UrlError::Kind::invalid_syntax,
     "invalid URL syntax at offset 15 of \"https://a.com/%zz\""},
    // A URL with no host does not gain one when its dot segments go.
    {"HttpsDotSegmentBeforeDoubleSlash", "https:/.//evil.example/x", UrlError::Kind::empty_host,
     "empty host: \"https:/.//evil.example/x\""},
    {"HttpRemovedSegmentBeforeDoubleSlash", "http:/a/..//evil.example/", UrlError::Kind::empty_host,
     "empty host: \"http:/a/..//evil.example/\""},
};

} // namespace tressival::url_cases
