/*
 * Runs parse_url over two tables of cases through value-parameterised Google Test suites. Each
 * valid input must parse to the given normalised text and parts. Each invalid input must fail with
 * the given kind, keep the original input and give a fixed description. CaseName names every
 * instance after the case's name field, so a failing row shows which case it was.
 */
#include "context/config/case_name.hpp"
#include "context/config/url.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace tressival {
namespace {

// One row of the valid table: input is what parse_url gets, text is the expected normalised whole,
// and the rest are the parts it must report.
struct ValidUrl {
    const char* name;
    const char* input;
    const char* text;
    const char* scheme;
    const char* host;
    std::optional<std::uint16_t> port;
    const char* path;
};

class ParseValidUrl : public testing::TestWithParam<ValidUrl> {};

TEST_P(ParseValidUrl, KeepsTheNormalisedTextAndItsParts) {
    const auto& c = GetParam();
    const auto url = parse_url(c.input);
    // The assertion stops the row before the accessors below are called on a failed result, and
    // the message shows why the parse failed.
    ASSERT_TRUE(url.has_value()) << url.error().debug_description();
    EXPECT_EQ(url->text(), c.text);
    EXPECT_EQ(url->scheme(), c.scheme);
    EXPECT_EQ(url->host(), c.host);
    // port() gives what the text wrote: 8080 and 443 come back as written, and a URL with no port
    // gives std::nullopt rather than the scheme's default.
    EXPECT_EQ(url->port(), c.port);
    EXPECT_EQ(url->path(), c.path);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, ParseValidUrl,
    testing::Values(ValidUrl{"StartPage", "https://orlimo.com/tressival/", "https://orlimo.com/tressival/",
                             "https", "orlimo.com", std::nullopt, "/tressival/"},
                    ValidUrl{"CaseAndDotSegments", "HTTPS://Orlimo.COM/a/../tressival/./",
                             "https://orlimo.com/tressival/", "https", "orlimo.com", std::nullopt,
                             "/tressival/"},
                    ValidUrl{"EmptyHttpPathBecomesSlash", "http://127.0.0.1:8080?q=1#top",
                             "http://127.0.0.1:8080/?q=1#top", "http", "127.0.0.1", 8080, "/"},
                    ValidUrl{"Ipv6HostIsWrittenInFull", "http://[::1]:9000/x",
                             "http://[0000:0000:0000:0000:0000:0000:0000:0001]:9000/x", "http",
                             "[0000:0000:0000:0000:0000:0000:0000:0001]", 9000, "/x"},
                    ValidUrl{"UserInfoIsNotTheHost", "https://user:pw@example.com/",
                             "https://user:pw@example.com/", "https", "example.com", std::nullopt, "/"},
                    ValidUrl{"CustomSchemeKeepsAnEmptyPath", "truss://localhost", "truss://localhost",
                             "truss", "localhost", std::nullopt, ""},
                    ValidUrl{"NoAuthority", "data:text/html,hello", "data:text/html,hello", "data", "",
                             std::nullopt, "text/html,hello"},
                    ValidUrl{"DefaultPortIsKeptAsWritten", "https://orlimo.com:443/x", "https://orlimo.com:443/x",
                             "https", "orlimo.com", 443, "/x"},
                    ValidUrl{"EscapesOfUnreservedCharactersAreDecodedTheRestUpperCase",
                             "https://Orlimo.com/%7e%2f%41/a%2fb?Q=%7e#F%2f", "https://orlimo.com/~%2FA/a%2Fb?Q=~#F%2F",
                             "https", "orlimo.com", std::nullopt, "/~%2FA/a%2Fb"},
                    ValidUrl{"Ipv4InIpv6IsWrittenInFull", "http://[::FFFF:1.2.3.4]/",
                             "http://[0000:0000:0000:0000:0000:ffff:0102:0304]/", "http",
                             "[0000:0000:0000:0000:0000:ffff:0102:0304]", std::nullopt, "/"}),
    CaseName());

// input is a std::string so that a case can hold a zero byte: as a const char*, the 13-byte
// literal of ZeroByteAndControlsAreEscaped would end after its ninth character.
struct InvalidUrl {
    const char* name;
    std::string input;
    UrlError::Kind kind;
    const char* description;
};

class ParseInvalidUrl : public testing::TestWithParam<InvalidUrl> {};

TEST_P(ParseInvalidUrl, ReportsWhatIsWrong) {
    const auto& c = GetParam();
    const auto url = parse_url(c.input);
    // The streamed message is built only when the assertion fails, that is when url holds a value,
    // so url->text() is read only then.
    ASSERT_FALSE(url.has_value()) << url->text();
    EXPECT_EQ(url.error().kind, c.kind);
    // The error keeps the input exactly as given, an embedded zero byte included.
    EXPECT_EQ(url.error().input, c.input);
    EXPECT_EQ(url.error().debug_description(), c.description);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, ParseInvalidUrl,
    testing::Values(InvalidUrl{"Empty", "", UrlError::Kind::relative_without_base,
                               "relative URL without a base: \"\""},
                    InvalidUrl{"RelativePath", "index.html", UrlError::Kind::relative_without_base,
                               "relative URL without a base: \"index.html\""},
                    InvalidUrl{"SpaceInHost", "https://exa mple.com/", UrlError::Kind::invalid_syntax,
                               "invalid URL syntax at offset 11 of \"https://exa mple.com/\""},
                    InvalidUrl{"ZeroByteAndControlsAreEscaped", std::string("https://a\0b/\n", 13),
                               UrlError::Kind::invalid_syntax,
                               "invalid URL syntax at offset 9 of \"https://a\\x00b/\\x0a\""},
                    InvalidUrl{"HttpsWithoutHost", "https:///tressival/", UrlError::Kind::empty_host,
                               "empty host: \"https:///tressival/\""},
                    InvalidUrl{"BracketInPath", "https://a.com/[x]", UrlError::Kind::invalid_syntax,
                               "invalid URL syntax at offset 14 of \"https://a.com/[x]\""},
                    InvalidUrl{"BrokenEscape", "https://a.com/%zz", UrlError::Kind::invalid_syntax,
                               "invalid URL syntax at offset 15 of \"https://a.com/%zz\""},
                    InvalidUrl{"PortBeyond65535", "https://orlimo.com:65536/", UrlError::Kind::invalid_port,
                               "invalid port number: \"https://orlimo.com:65536/\""}),
    CaseName());

} // namespace
} // namespace tressival
