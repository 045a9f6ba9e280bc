/*
 * Table tests for the Windows backend's web-message helpers. Together the tables require the
 * following: `origin_of` gives lowercase scheme and host, drops a port equal to the scheme's
 * default even with leading zeros, and answers "null" for anything else. `read_web_message` takes
 * a request number only as 1 to 16 digits followed by one space. `web_message_answer` writes
 * "number status body". `own_origin_path` gives a path only on the exact own origin.
 */
#include "shell/windows/web_message.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tressival::shell::windows_backend {
namespace {

using namespace std::string_literals;

// Only http and https addresses with a plain host, an optional port from 1 to 65535, and no user
// part or escapes keep a tuple origin; every other address serialises as "null".
TEST(OriginOf, SerialisesTupleOriginsAndCallsTheRestOpaque) {
    struct Case {
        std::string address;
        std::string origin;
    };
    const Case cases[] = {
        {"http://truss.localhost/", "http://truss.localhost"},
        {"http://truss.localhost", "http://truss.localhost"},
        {"http://truss.localhost?q=1", "http://truss.localhost"},
        {"http://truss.localhost/index.html?x=1#top", "http://truss.localhost"},
        {"HTTP://Truss.LocalHost/", "http://truss.localhost"},
        {"http://truss.localhost:80/", "http://truss.localhost"},
        {"http://truss.localhost:00080/", "http://truss.localhost"},
        {"http://truss.localhost:8080/", "http://truss.localhost:8080"},
        {"https://example.com:443/a", "https://example.com"},
        {"https://example.com:80/a", "https://example.com:80"},
        {"http://127.0.0.1:47670/tressival/", "http://127.0.0.1:47670"},
        {"http://[::1]:8080/", "http://[::1]:8080"},
        // Documents without a host of their own, and addresses no engine reports for one.
        {"", "null"},
        {"about:blank", "null"},
        {"data:text/html,hello", "null"},
        {"file:///C:/page.html", "null"},
        {"blob:http://truss.localhost/0b1c", "null"},
        {"ftp://example.com/", "null"},
        {"http:truss.localhost", "null"},
        {"http:///path", "null"},
        {"http://:80/", "null"},
        {"http://user@truss.localhost/", "null"},
        {"http://truss.local%68ost/", "null"},
        {"http://truss.localhost:0/", "null"},
        {"http://truss.localhost:65536/", "null"},
        {"http://truss.localhost:99999999999999999999/", "null"},
        {"http://truss.localhost:/", "null"},
        {"http://truss.localhost:8o/", "null"},
        {"http://truss localhost/", "null"},
        {"http://truss.localhost\0.example/"s, "null"},
        {"http://[::1/", "null"},
        {"http://[]/", "null"},
        {"http://[::1]x/", "null"},
    };
    // The address is streamed on failure so a broken row names itself; the embedded NUL row is
    // built with the s suffix so its bytes after the NUL reach the parser.
    for (const Case& c : cases) {
        EXPECT_EQ(origin_of(c.address), c.origin) << c.address;
    }
}

// When no number is read, the body is the whole message unchanged, so callers still see what the
// page sent.
TEST(WebMessage, ReadsTheRequestNumberOnlyAsThePageSideWritesIt) {
    struct Case {
        std::string_view message;
        std::optional<std::string> id;
        std::string_view body;
    };
    // The 16-digit row is accepted and the 17-digit row rejected, so the limit sits exactly at 16
    // digits; "1" alone fails because the space is required, while "42 " yields an empty body.
    const Case cases[] = {
        {"1 {\"cmd\":\"greet\"}", "1", "{\"cmd\":\"greet\"}"},
        {"42 ", "42", ""},
        {"1234567890123456 x", "1234567890123456", "x"},
        {"12345678901234567 x", std::nullopt, "12345678901234567 x"},
        {"x1 body", std::nullopt, "x1 body"},
        {" 1 body", std::nullopt, " 1 body"},
        {"1\tbody", std::nullopt, "1\tbody"},
        {"1", std::nullopt, "1"},
        {"", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        const WebMessageRequest read = read_web_message(c.message);
        EXPECT_EQ(read.id, c.id) << c.message;
        EXPECT_EQ(read.body, c.body) << c.message;
    }
}

// Resolved answers carry status 200 and rejected ones 400, each followed by one space and the body
// as given; dropped answers produce nothing to send.
TEST(WebMessage, AnswersCarryTheNumberAndStatusAndDroppedOnesNothing) {
    EXPECT_EQ(web_message_answer("7", {BridgeAnswer::Kind::resolved, "{\"a\":1}"}), "7 200 {\"a\":1}");
    EXPECT_EQ(web_message_answer("8", {BridgeAnswer::Kind::rejected, "\"Command greet not found\""}),
              "8 400 \"Command greet not found\"");
    EXPECT_EQ(web_message_answer("9", {BridgeAnswer::Kind::dropped, {}}), std::nullopt);
}

// The own origin is compared as a whole, so a longer host, another port, another scheme or a
// shorter host all give no path.
TEST(OwnOriginPath, NamesThePathOnlyOnTheOwnOrigin) {
    constexpr std::string_view own = "http://truss.localhost";
    struct Case {
        std::string_view address;
        std::optional<std::string> path;
    };
    // Query and fragment are cut off, an empty path becomes "/", and percent escapes in the path
    // are kept as written.
    const Case cases[] = {
        {"http://truss.localhost/", "/"},
        {"http://truss.localhost", "/"},
        {"http://truss.localhost?q", "/"},
        {"http://truss.localhost#f", "/"},
        {"http://truss.localhost/a/b.css?v=2#x", "/a/b.css"},
        {"http://truss.localhost/a%20b", "/a%20b"},
        {"http://truss.localhost.example/", std::nullopt},
        {"http://truss.localhost:8080/", std::nullopt},
        {"https://truss.localhost/", std::nullopt},
        {"http://localhost/", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(own_origin_path(c.address, own), c.path) << c.address;
    }
}

} // namespace
} // namespace tressival::shell::windows_backend
