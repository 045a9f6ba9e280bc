/*
 * Tests parse_version and make_package_identity. Accepted semantic versions must split into major,
 * minor, patch, pre-release and build parts and print back to the identical text. Rejected ones
 * must report a fault kind, the byte offset where the fault starts and the original text.
 * Descriptions must quote the text with control bytes and quotes escaped. A package identity must
 * carry the given name and version, non-null empty authors and description, and the shared
 * lower-case package name constant.
 */
#include "context/identity/package_identity.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <limits>
#include <string>

namespace tressival {
namespace {

struct AcceptedCase {
    const char* text;
    SemanticVersion version;
};

class AcceptedVersion : public testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedVersion, ParsesIntoItsPartsAndPrintsBackUnchanged) {
    const auto parsed = parse_version(GetParam().text);
    ASSERT_TRUE(parsed.has_value()) << parsed.error().debug_description();
    EXPECT_EQ(*parsed, GetParam().version);
    // Printing back the exact input shows that no part is normalised or dropped.
    EXPECT_EQ(to_string(*parsed), GetParam().text);
}

// Each of the three numbers may reach the full 64-bit range; one more is number_too_large.
constexpr std::uint64_t u64_max = std::numeric_limits<std::uint64_t>::max();

// Pre-release identifiers may hold hyphens, and leading zeros are accepted where an identifier is
// not purely numeric, as in "0alpha.00a". Build metadata accepts "001" because leading zeros are
// not checked there.
INSTANTIATE_TEST_SUITE_P(
    SemVer, AcceptedVersion,
    testing::Values(AcceptedCase{"1.0.0", {1, 0, 0, "", ""}}, AcceptedCase{"0.0.0", {0, 0, 0, "", ""}},
                    AcceptedCase{"10.20.30", {10, 20, 30, "", ""}},
                    AcceptedCase{"18446744073709551615.18446744073709551615.18446744073709551615",
                                 {u64_max, u64_max, u64_max, "", ""}},
                    AcceptedCase{"1.0.0-alpha.1", {1, 0, 0, "alpha.1", ""}},
                    AcceptedCase{"1.0.0-0.3.7", {1, 0, 0, "0.3.7", ""}},
                    AcceptedCase{"1.0.0-x-y-z.--", {1, 0, 0, "x-y-z.--", ""}},
                    AcceptedCase{"1.0.0-0alpha.00a", {1, 0, 0, "0alpha.00a", ""}},
                    AcceptedCase{"1.0.0+001.sha.5114f85", {1, 0, 0, "", "001.sha.5114f85"}},
                    AcceptedCase{"1.0.0-beta+exp.sha.5114f85", {1, 0, 0, "beta", "exp.sha.5114f85"}},
                    AcceptedCase{"1.0.0-rc.1+build.1-2", {1, 0, 0, "rc.1", "build.1-2"}}));

struct RejectedCase {
    const char* text;
    VersionError::Kind kind;
    std::size_t position;
};

class RejectedVersion : public testing::TestWithParam<RejectedCase> {};

TEST_P(RejectedVersion, NamesTheFaultAndWhereItStarts) {
    const auto parsed = parse_version(GetParam().text);
    // The stream is evaluated only when the assertion fails, which is exactly when parsed holds a
    // value to print.
    ASSERT_FALSE(parsed.has_value()) << "accepted as " << to_string(*parsed);
    EXPECT_EQ(parsed.error().kind, GetParam().kind);
    // Position is the byte offset where the fault begins.
    EXPECT_EQ(parsed.error().position, GetParam().position);
    EXPECT_EQ(parsed.error().text, GetParam().text);
}

using K = VersionError::Kind;

// Offsets point at the fault's start. "1.2" ends at byte 3 where a dot is still needed.
// "1.0.0-alpha." is 12 bytes, so the empty identifier after it starts at 12. An oversized or
// zero-led number is reported where the number begins. In "1.0.0+a+b" the second plus sign is at
// byte 7. A non-ASCII character is reported at its first byte, 6.
INSTANTIATE_TEST_SUITE_P(
    SemVer, RejectedVersion,
    testing::Values(RejectedCase{"", K::empty, 0}, RejectedCase{"1", K::unexpected_end, 1},
                    RejectedCase{"1.2", K::unexpected_end, 3}, RejectedCase{"1.2.", K::unexpected_end, 4},
                    RejectedCase{"1.2.3.4", K::unexpected_character, 5},
                    RejectedCase{"1..3", K::unexpected_character, 2},
                    RejectedCase{"v1.2.3", K::unexpected_character, 0},
                    RejectedCase{" 1.2.3", K::unexpected_character, 0},
                    RejectedCase{"1.2.3 ", K::unexpected_character, 5},
                    RejectedCase{"1.2.3\n", K::unexpected_character, 5},
                    RejectedCase{"-1.2.3", K::unexpected_character, 0},
                    RejectedCase{"1.2a.3", K::unexpected_character, 3},
                    RejectedCase{"01.2.3", K::leading_zero, 0}, RejectedCase{"1.02.3", K::leading_zero, 2},
                    RejectedCase{"1.2.00", K::leading_zero, 4},
                    RejectedCase{"18446744073709551616.0.0", K::number_too_large, 0},
                    RejectedCase{"1.99999999999999999999.0", K::number_too_large, 2},
                    RejectedCase{"1.0.0-", K::empty_identifier, 6},
                    RejectedCase{"1.0.0-alpha..1", K::empty_identifier, 12},
                    RejectedCase{"1.0.0-alpha.", K::empty_identifier, 12},
                    RejectedCase{"1.0.0-+build", K::empty_identifier, 6},
                    RejectedCase{"1.0.0-01", K::leading_zero, 6},
                    RejectedCase{"1.0.0-alpha.007", K::leading_zero, 12},
                    RejectedCase{"1.0.0-alpha_beta", K::unexpected_character, 11},
                    RejectedCase{"1.0.0-é", K::unexpected_character, 6},
                    RejectedCase{"1.0.0+", K::empty_identifier, 6},
                    RejectedCase{"1.0.0+build.", K::empty_identifier, 12},
                    RejectedCase{"1.0.0+a+b", K::unexpected_character, 7},
                    RejectedCase{"1.0.0+a-b_c", K::unexpected_character, 9}));

TEST(VersionError, DescriptionQuotesTheTextAndSaysWhatAndWhere) {
    const auto parsed = parse_version("1.02.0");
    ASSERT_FALSE(parsed.has_value());
    // The fault is reported at byte 2, where "02" starts.
    EXPECT_EQ(parsed.error().debug_description(),
              "invalid semantic version \"1.02.0\": a number starts with a leading zero at byte 2");
}

TEST(VersionError, DescriptionKeepsControlCharactersOutOfTheReportLine) {
    // The explicit length 9 keeps the embedded NUL in the view.
    const auto parsed = parse_version(std::string_view("1.0.0\n\"x\0", 9));
    ASSERT_FALSE(parsed.has_value());
    // Newline, quote and NUL are all shown as \x hex escapes, so the report stays on one line; the
    // fault is the newline at byte 5.
    EXPECT_EQ(parsed.error().debug_description(),
              "invalid semantic version \"1.0.0\\x0a\\x22x\\x00\": unexpected character at byte 5");
}

TEST(PackageIdentity, HoldsTheProgramsNameVersionAndConstants) {
    const auto version = parse_version(std::string("1.0.0"));
    ASSERT_TRUE(version.has_value());
    const PackageIdentity identity = make_package_identity("Tressival", *version);

    EXPECT_EQ(identity.name, "Tressival");
    EXPECT_EQ(identity.version, (SemanticVersion{1, 0, 0, "", ""}));
    EXPECT_EQ(to_string(identity.version), "1.0.0");
    // Empty texts, not missing ones: the shell may hand them on to C interfaces.
    EXPECT_TRUE(identity.authors.empty());
    // Non-null data pointers keep the empty texts usable where a null-terminated pointer is
    // needed.
    EXPECT_NE(identity.authors.data(), nullptr);
    EXPECT_TRUE(identity.description.empty());
    EXPECT_NE(identity.description.data(), nullptr);
    // The package name is the one program constant, not a copy, and differs from the name in case only.
    EXPECT_EQ(identity.package_name.data(), program_package_name.data());
    EXPECT_EQ(identity.package_name, "tressival");
    ASSERT_EQ(identity.name.size(), identity.package_name.size());
    EXPECT_NE(identity.name, identity.package_name);
    for (std::size_t i = 0; i < identity.name.size(); ++i) {
        // Converts through unsigned char because std::tolower on a negative char is undefined.
        EXPECT_EQ(std::tolower(static_cast<unsigned char>(identity.name[i])), identity.package_name[i]);
    }
}

} // namespace
} // namespace tressival
