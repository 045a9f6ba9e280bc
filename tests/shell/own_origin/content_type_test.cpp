#include "shell/own_origin/content_type.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// One table for every platform: the extension table is shared, and each platform's own recognition
// of binary formats must agree on the files that have no extension.
TEST(ContentType, TypesCommonWebFiles) {
    struct Case {
        const char* path;
        std::string body;
        const char* expected;
    };
    const std::string page = "<!DOCTYPE html>\r\n<html><head></head><body></body></html>\r\n";
    const std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    const std::string jpeg = std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11);
    const Case cases[] = {
        {"index.html", page, "text/html"},
        {"settings", page, "text/html"},    // no extension: the content decides
        {"missing.png", page, "text/html"}, // a document, as the fallback page is, beats the extension
        {"missing.js", page, "text/html"},
        {"icon.svg", page, "image/svg+xml"}, // ".svg" alone decides
        {"partial.html", "<div>part</div>", "text/html"},
        {"style.css", "/* reset */ body { margin: 0 }", "text/css"},        // reads like C source
        {"app.js", "\"use strict\"; var a = 1;", "application/javascript"}, // reads like Perl
        {"module.mjs", "export const a = 1;", "application/javascript"},
        {"data.json", "{\"a\": 1}", "application/json"},
        {"app.js.map", "{\"version\":3}", "application/json"},
        {"site.webmanifest", "{\"name\":\"x\"}", "application/manifest+json"},
        {"module.wasm", std::string("\0asm\1\0\0\0", 8), "application/wasm"},
        {"logo.png", png, "image/png"},
        {"LOGO.PNG", png, "image/png"},
        {"photo.jpg", jpeg, "image/jpeg"},
        {"font.woff2", "wOF2\0\1\0\0", "font/woff2"},
        {"font.otf", std::string("OTTO\0\x0a\0\x80", 8), "font/otf"},
        {"empty.css", "", "text/css"},
        // Markup inside a script, a style sheet or JSON does not make it markup: browsers refuse
        // module scripts and style sheets that come typed as anything else.
        {"icons.js", "export const icon = '<svg xmlns=\"http://www.w3.org/2000/svg\"></svg>';",
         "application/javascript"},
        {"theme.css",
         ".a { background: url(\"data:image/svg+xml,<svg xmlns='http://www.w3.org/2000/svg'/>\") }",
         "text/css"},
        {"page.json", "{\"page\": \"<html><body></body></html>\"}", "application/json"},
        {"inline.html", "<svg xmlns=\"http://www.w3.org/2000/svg\"></svg>", "text/html"},
        // Without an extension the system's recognition of binary formats decides.
        {"logo", png, "image/png"},
        {"photo", jpeg, "image/jpeg"},
        {"manual", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n", "application/pdf"},
        {"notes", "plain words", "text/plain"},
        {"notes.unknown-extension", "plain words", "text/plain"},
        {"blob", std::string("\x01\x02\xFF\x00", 4), "application/octet-stream"},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> body(c.body.begin(), c.body.end());
        EXPECT_EQ(tressival::shell::guess_content_type(c.path, body), c.expected) << c.path;
    }
}

} // namespace
