/*
 * Tests how hash seeds are drawn and used. new_hash_seeds draws one random pair per thread, then
 * hands that pair out again with k0 raised by one on each call. detail::draw_hash_seeds fills a
 * pair from a read function it is given, and SeededMap and SeededHash key their hashing on those
 * seeds. A scripted read function lets the tests replay short, interrupted and failed reads.
 */
#include "context/config/hash_seeds.hpp"
#include "runtime/fatal_failure.hpp"
#include "runtime/system_error.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace tressival {
namespace {

TEST(NewHashSeeds, DrawsOncePerThreadThenCountsTheFirstKeyUp) {
    const HashSeeds first = new_hash_seeds();
    const HashSeeds second = new_hash_seeds();
    EXPECT_EQ(second.k0, first.k0 + 1);
    EXPECT_EQ(second.k1, first.k1);

    HashSeeds other_first;
    HashSeeds other_second;
    // A fresh thread has no pair yet, so its first call draws one of its own and its second counts
    // up from that draw.
    std::thread([&] {
        other_first = new_hash_seeds();
        other_second = new_hash_seeds();
    }).join();
    EXPECT_NE(other_first.k1, first.k1) << "another thread draws a pair of its own";
    EXPECT_EQ(other_second.k0, other_first.k0 + 1);
}

// A random source that fails as the test says, then gives bytes counting up from 1.
struct ScriptedSource {
    static inline std::vector<long> script; // negative: fail with that error number; else bytes to give
    static inline unsigned char next = 1;

    // Pops the next scripted step, or gives the whole length once the script is empty; a
    // non-negative step is capped at length, so a step of 13 on a 10-byte request writes and
    // reports 10.
    static long draw(void* buffer, std::size_t length) {
        long step = static_cast<long>(length);
        if (!script.empty()) {
            step = script.front();
            script.erase(script.begin());
        }
        if (step < 0) {
            errno = static_cast<int>(-step);
            return -1;
        }
        auto* bytes = static_cast<unsigned char*>(buffer);
        for (long i = 0; i < step && static_cast<std::size_t>(i) < length; ++i) {
            bytes[i] = next++;
        }
        return std::min(step, static_cast<long>(length));
    }
};

TEST(DrawHashSeeds, CompletesShortReadsAndRepeatsInterruptedOnes) {
    // The draw needs 16 bytes: the first read gives bytes 1 to 3; the EINTR failure is retried;
    // the zero-byte read does not end the draw; and the request for the 13 still missing gets
    // bytes 4 to 16. Read lowest byte first, bytes 1 to 8 make k0 and bytes 9 to 16 make k1.
    ScriptedSource::script = {3, -EINTR, 0, 13};
    ScriptedSource::next = 1;
    const HashSeeds seeds = detail::draw_hash_seeds(ScriptedSource::draw);
    EXPECT_EQ(seeds.k0, 0x0807060504030201ULL);
    EXPECT_EQ(seeds.k1, 0x100f0e0d0c0b0a09ULL);
}

TEST(DrawHashSeeds, AFailingSourceIsAFatalFailureNamingTheError) {
    for (const int error : {EIO, ENOSYS, EPERM}) {
        SCOPED_TRACE(error);
        // Five bytes arrive before the failure, so the error comes in the middle of a draw, and
        // none of these error numbers is retried the way EINTR is.
        ScriptedSource::script = {5, -error};
        try {
            (void)detail::draw_hash_seeds(ScriptedSource::draw);
            ADD_FAILURE() << "a failed draw gave seeds";
        } catch (const runtime::FatalFailure& failure) {
            EXPECT_EQ(failure.message(), "cannot draw hash seeds from the system's random source: " +
                                             runtime::SystemError{error}.debug_description());
        }
    }
}

TEST(SeededMap, EachMapTakesTheNextSeeds) {
    SeededMap<std::string, int> one;
    SeededMap<std::string, int> two;
    // Constructing a map takes this thread's next seeds, so two maps made in a row differ by one
    // in k0.
    EXPECT_EQ(two.hash_function().seeds().k0, one.hash_function().seeds().k0 + 1);
}

// The reference vectors: key 00 01 .. 0f, messages 00 01 .. (n - 1).
TEST(SipHash, MatchesTheReferenceVectors) {
    const HashSeeds key{0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL};
    std::string message;
    for (char c = 0; c < 15; ++c) {
        message.push_back(c);
    }
    // Lengths 0, 8 and 15 cover an empty message, exactly one full 8-byte block, and one block
    // followed by a 7-byte tail.
    EXPECT_EQ(sip_hash_2_4(key, ""), 0x726fdb47dd0e0e31ULL);
    EXPECT_EQ(sip_hash_2_4(key, std::string_view(message).substr(0, 8)), 0x93f5f5799a932462ULL);
    EXPECT_EQ(sip_hash_2_4(key, message), 0xa129ca6149be45e5ULL);
}

TEST(SipHash, DependsOnTheSeeds) {
    // Changing either half of the key alone is expected to change the digest of the same text.
    EXPECT_NE(sip_hash_1_3({1, 2}, "core:app"), sip_hash_1_3({2, 2}, "core:app"));
    EXPECT_NE(sip_hash_1_3({1, 2}, "core:app"), sip_hash_1_3({1, 3}, "core:app"));
}

// Paths that compare equal must hash equal, or a map would hold both as different keys.
TEST(SeededPathHash, AgreesWithPathEquality) {
    const SeededHash<std::filesystem::path> hash(HashSeeds{7, 9});
    const std::array<std::pair<const char*, const char*>, 2> equal{
        {{"usr//share/a", "usr/share/a"}, {"/opt/x", "/opt/x"}}};
    for (const auto& [a, b] : equal) {
        // std::filesystem::path compares element by element, so a doubled separator makes no
        // difference to equality, and the hash has to agree with that.
        ASSERT_EQ(std::filesystem::path(a), std::filesystem::path(b));
        EXPECT_EQ(hash(a), hash(b)) << a << " and " << b;
    }
    // The same characters split into different elements are expected to hash apart, so the
    // elements are not simply run together.
    EXPECT_NE(hash("ab/c"), hash("a/bc"));

    SeededMap<std::filesystem::path, int> files;
    files.emplace("usr/share/a", 1);
    // A lookup with the doubled separator finds the key stored without it, which needs both an
    // equal hash and an equal comparison.
    EXPECT_EQ(files.count("usr//share/a"), 1u);
}

} // namespace
} // namespace tressival
