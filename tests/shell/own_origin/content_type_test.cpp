#include "shell/own_origin/content_type.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ContentType, TypesCommonWebFiles) {
    struct Case {
        const char* path;
        std::string body;
        const char* expected;
    };
    const std::string page = "<!DOCTYPE html>\r\n<html><head></head><body></body></html>\r\n";
    const Case cases[] = {
        {"index.html", page, "text/html"},
        {"settings", page, "text/html"},          // no extension: the content decides
        {"missing.png", page, "text/html"},       // the content, when recognised, beats the extension
        {"icon.svg", page, "image/svg+xml"},      // ".svg" alone decides
        {"partial.html", "<div>part</div>", "text/html"},
        {"style.css", "/* reset */ body { margin: 0 }", "text/css"},  // reads like C source
        {"app.js", "\"use strict\"; var a = 1;", "application/javascript"},  // reads like Perl
        {"module.mjs", "export const a = 1;", "application/javascript"},
        {"data.json", "{\"a\": 1}", "application/json"},
        {"app.js.map", "{\"version\":3}", "application/json"},
        {"site.webmanifest", "{\"name\":\"x\"}", "application/manifest+json"},
        {"module.wasm", std::string("\0asm\1\0\0\0", 8), "application/wasm"},
        {"logo.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "image/png"},
        {"photo.jpg", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11), "image/jpeg"},
        {"font.woff2", std::string("wOF2\0\1\0\0", 8), "font/woff2"},
        {"font.otf", std::string("OTTO\0\x0a\0\x80", 8), "font/otf"},
        {"empty.css", "", "text/css"},
        {"notes", "plain words", "text/plain"},
        {"blob", std::string("\x01\x02\xFF\x00", 4), "application/octet-stream"},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> body(c.body.begin(), c.body.end());
        EXPECT_EQ(tressival::shell::guess_content_type(c.path, body), c.expected) << c.path;
    }
}

} // namespace
