#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// SipHash (Aumasson and Bernstein) with the number of compression and finalization rounds as
// parameters: SipHash-2-4 is the published reference, SipHash-1-3 the faster variant that the asset
// lookup uses. Both the 64-bit and the 128-bit outputs are provided.
namespace tressival::siphash {

struct Key {
    std::uint64_t k0;
    std::uint64_t k1;
};

// The 128-bit output as its two 64-bit words: `h1` holds the first eight output bytes (little
// endian), `h2` the last eight.
struct Hash128 {
    std::uint64_t h1;
    std::uint64_t h2;

    friend constexpr bool operator==(const Hash128&, const Hash128&) = default;
};

namespace detail {

constexpr std::uint64_t rotl(std::uint64_t x, int b) noexcept { return (x << b) | (x >> (64 - b)); }

struct State {
    std::uint64_t v0, v1, v2, v3;

    constexpr void round() noexcept {
        v0 += v1;
        v1 = rotl(v1, 13);
        v1 ^= v0;
        v0 = rotl(v0, 32);
        v2 += v3;
        v3 = rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = rotl(v1, 17);
        v1 ^= v2;
        v2 = rotl(v2, 32);
    }

    template <unsigned Rounds>
    constexpr void rounds() noexcept {
        for (unsigned i = 0; i < Rounds; ++i) {
            round();
        }
    }

    constexpr std::uint64_t fold() const noexcept { return v0 ^ v1 ^ v2 ^ v3; }
};

constexpr std::uint64_t load_le(std::string_view bytes, std::size_t at, std::size_t count) noexcept {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < count; ++i) {
        word |= std::uint64_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
    }
    return word;
}

// Initialisation and compression of the whole message, shared by both output widths. The 128-bit
// variant differs only in the 0xee tweak here and in its second finalization.
template <unsigned CompressionRounds>
constexpr State absorb(Key key, std::string_view message, bool wide) noexcept {
    State s{key.k0 ^ 0x736f6d6570736575ULL, key.k1 ^ 0x646f72616e646f6dULL,
            key.k0 ^ 0x6c7967656e657261ULL, key.k1 ^ 0x7465646279746573ULL};
    if (wide) {
        s.v1 ^= 0xee;
    }
    const std::size_t whole = message.size() - message.size() % 8;
    for (std::size_t at = 0; at < whole; at += 8) {
        const std::uint64_t m = load_le(message, at, 8);
        s.v3 ^= m;
        s.rounds<CompressionRounds>();
        s.v0 ^= m;
    }
    const std::uint64_t last =
        load_le(message, whole, message.size() - whole) | (std::uint64_t{message.size() & 0xff} << 56);
    s.v3 ^= last;
    s.rounds<CompressionRounds>();
    s.v0 ^= last;
    return s;
}

} // namespace detail

template <unsigned CompressionRounds, unsigned FinalizationRounds>
constexpr std::uint64_t hash64(Key key, std::string_view message) noexcept {
    detail::State s = detail::absorb<CompressionRounds>(key, message, false);
    s.v2 ^= 0xff;
    s.rounds<FinalizationRounds>();
    return s.fold();
}

template <unsigned CompressionRounds, unsigned FinalizationRounds>
constexpr Hash128 hash128(Key key, std::string_view message) noexcept {
    detail::State s = detail::absorb<CompressionRounds>(key, message, true);
    s.v2 ^= 0xee;
    s.rounds<FinalizationRounds>();
    const std::uint64_t h1 = s.fold();
    s.v1 ^= 0xdd;
    s.rounds<FinalizationRounds>();
    return Hash128{h1, s.fold()};
}

} // namespace tressival::siphash
