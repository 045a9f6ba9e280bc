/*
 * Checks UTF-8 validation and repair against one table: well-formed input passes unchanged, and
 * each byte of an ill-formed sequence becomes its own replacement character.
 */
#include "context/permissions/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tressival::permissions {
namespace {

struct Utf8Case {
    const char* what;
    std::string bytes;
    std::string replaced;  // equal to `bytes` when they are well-formed
};

TEST(Utf8, AcceptsWellFormedTextAndReplacesEveryOtherByte) {
    // The UTF-8 bytes of the replacement character, which stands in for each rejected byte.
    const std::string fffd = "\xEF\xBF\xBD";
    // Ill-formed sequences are replaced byte by byte, not as a unit. For example, the three-byte
    // surrogate gives three replacements, and the two-byte prefix cut short at the end gives two.
    const std::vector<Utf8Case> cases = {
        {"empty", "", ""},
        {"ascii", "plugin:window|close", "plugin:window|close"},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"highest code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"lone continuation", "a\x80z", "a" + fffd + "z"},
        {"overlong two bytes", "\xC0\xAF", fffd + fffd},
        {"overlong three bytes", "\xE0\x80\xAF", fffd + fffd + fffd},
        {"overlong four bytes", "\xF0\x80\x80\xAF", fffd + fffd + fffd + fffd},
        {"surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
        {"above the highest code point", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
        {"no lead byte above F4", "\xF5\x80", fffd + fffd},
        {"cut short at the end", "ok\xE2\x82", "ok" + fffd + fffd},
        {"cut short before ascii", "\xE2\x82z", fffd + fffd + "z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Validity is not listed separately in the table: a case counts as well-formed exactly
        // when repairing it changes nothing.
        EXPECT_EQ(is_valid_utf8(c.bytes), c.bytes == c.replaced);
        EXPECT_EQ(with_replacement_characters(c.bytes), c.replaced);
    }
}

} // namespace
} // namespace tressival::permissions
