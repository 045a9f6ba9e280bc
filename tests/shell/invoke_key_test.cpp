/*
 * Tests Z85 encoding and InvokeKey: only whole groups of four bytes encode, five characters per
 * group; each generate call draws a fresh key; and matching accepts only the exact key text.
 */
#include "shell/invoke_key.hpp"

#include <array>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace tressival::shell {
namespace {

struct Z85Case {
    std::vector<std::uint8_t> bytes;
    std::optional<std::string> text;
};

// Inputs whose length is not a multiple of four give nullopt, and empty input encodes to empty
// text.
TEST(Z85, EncodesGroupsOfFourBytes) {
    const Z85Case cases[] = {
        {{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B}, "HelloWorld"}, // ZeroMQ's reference vector
        {{0x00, 0x00, 0x00, 0x00}, "00000"},
        {{0xFF, 0xFF, 0xFF, 0xFF}, "%nSc0"},
        {{}, ""},
        {{0x01, 0x02, 0x03}, std::nullopt},
        {{0x01, 0x02, 0x03, 0x04, 0x05}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(z85_encode(c.bytes), c.text) << c.bytes.size() << " bytes";
    }
}

TEST(InvokeKey, IsTwentyCharactersOfFreshRandomness) {
    std::set<std::string> seen;
    for (int i = 0; i < 8; ++i) {
        const InvokeKey key = InvokeKey::generate();
        ASSERT_EQ(key.text().size(), InvokeKey::text_length);
        seen.insert(key.text());
    }
    // Eight draws must all differ.
    EXPECT_EQ(seen.size(), 8u) << "two starts drew the same key";
}

TEST(InvokeKey, MatchesOnlyItsOwnText) {
    const std::array<std::uint8_t, 16> bytes{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B,
                                             0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
    const InvokeKey key = InvokeKey::from_bytes(bytes);
    EXPECT_EQ(key.text(), "HelloWorldHelloWorld");
    EXPECT_TRUE(key.matches("HelloWorldHelloWorld"));
    // Empty, one character short, one too many, a changed first letter and a changed last letter
    // are all refused.
    for (std::string_view other : {"", "HelloWorldHelloWorl", "HelloWorldHelloWorldX", "helloWorldHelloWorld",
                                   "HelloWorldHelloWorle"}) {
        EXPECT_FALSE(key.matches(other)) << other;
    }
}

} // namespace
} // namespace tressival::shell
