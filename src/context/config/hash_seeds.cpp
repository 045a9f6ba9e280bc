#include "context/config/hash_seeds.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/random.h>

namespace tressival {

namespace {

HashSeeds draw_seeds() {
    unsigned char bytes[16];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Without the system's random source no map could be keyed safely; nothing can go on.
            std::fprintf(stderr, "cannot draw hash seeds from the system's random source: %s\n",
                         std::strerror(errno));
            std::abort();
        }
        got += static_cast<std::size_t>(n);
    }
    HashSeeds seeds;
    std::memcpy(&seeds.k0, bytes, 8);
    std::memcpy(&seeds.k1, bytes + 8, 8);
    return seeds;
}

constexpr std::uint64_t rotate_left(std::uint64_t x, int bits) {
    return (x << bits) | (x >> (64 - bits));
}

std::uint64_t little_endian_word(const unsigned char* p, std::size_t count) {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < count; ++i) {
        word |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    }
    return word;
}

template <int CompressionRounds, int FinalizationRounds>
std::uint64_t sip_hash(HashSeeds seeds, std::string_view bytes) {
    std::uint64_t v0 = seeds.k0 ^ 0x736f6d6570736575ULL;
    std::uint64_t v1 = seeds.k1 ^ 0x646f72616e646f6dULL;
    std::uint64_t v2 = seeds.k0 ^ 0x6c7967656e657261ULL;
    std::uint64_t v3 = seeds.k1 ^ 0x7465646279746573ULL;
    auto round = [&] {
        v0 += v1;
        v1 = rotate_left(v1, 13);
        v1 ^= v0;
        v0 = rotate_left(v0, 32);
        v2 += v3;
        v3 = rotate_left(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = rotate_left(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = rotate_left(v1, 17);
        v1 ^= v2;
        v2 = rotate_left(v2, 32);
    };
    auto compress = [&](std::uint64_t word) {
        v3 ^= word;
        for (int i = 0; i < CompressionRounds; ++i) {
            round();
        }
        v0 ^= word;
    };

    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t whole = bytes.size() / 8 * 8;
    for (std::size_t i = 0; i < whole; i += 8) {
        compress(little_endian_word(p + i, 8));
    }
    compress(little_endian_word(p + whole, bytes.size() - whole) |
             (static_cast<std::uint64_t>(bytes.size() & 0xff) << 56));
    v2 ^= 0xff;
    for (int i = 0; i < FinalizationRounds; ++i) {
        round();
    }
    return v0 ^ v1 ^ v2 ^ v3;
}

} // namespace

HashSeeds new_hash_seeds() {
    thread_local std::optional<HashSeeds> current;
    if (!current) {
        current = draw_seeds();
    }
    const HashSeeds handed_out = *current;
    current->k0 += 1;
    return handed_out;
}

std::uint64_t sip_hash_1_3(HashSeeds seeds, std::string_view bytes) {
    return sip_hash<1, 3>(seeds, bytes);
}

std::uint64_t sip_hash_2_4(HashSeeds seeds, std::string_view bytes) {
    return sip_hash<2, 4>(seeds, bytes);
}

std::size_t SeededHash<std::filesystem::path>::operator()(const std::filesystem::path& key) const {
    // A zero byte never occurs inside a path element, so it keeps "ab" + "c" apart from "a" + "bc".
    std::string elements;
    for (const auto& element : key) {
        elements.append(element.native());
        elements.push_back('\0');
    }
    return static_cast<std::size_t>(sip_hash_1_3(seeds_, elements));
}

} // namespace tressival
