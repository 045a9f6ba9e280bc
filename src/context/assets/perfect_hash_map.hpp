#pragma once

#include "runtime/siphash.hpp"

#include <cstdint>
#include <span>
#include <string_view>

// A compile-time perfect-hash map (hash, displace and compress). The table generator finds the
// displacements when the program is built; at run time a lookup costs one hash of the key and two
// modulo steps, with no search. The map only refers to constant data: copying it copies three words.
namespace tressival {

struct Displacement {
    std::uint32_t d1;
    std::uint32_t d2;

    friend constexpr bool operator==(const Displacement&, const Displacement&) = default;
};

template <class V>
struct MapEntry {
    std::string_view key;
    V value;
};

namespace perfect_hash {

// The three 32-bit numbers a key contributes to its place: `g` picks the displacement pair, `f1` and
// `f2` are combined with it into the entry index.
struct KeyHashes {
    std::uint32_t g;
    std::uint32_t f1;
    std::uint32_t f2;
};

constexpr KeyHashes hash_key_bytes(std::string_view key, std::uint64_t hash_key) noexcept {
    const siphash::Hash128 h = siphash::hash128<1, 3>(siphash::Key{0, hash_key}, key);
    return KeyHashes{static_cast<std::uint32_t>(h.h1 >> 32), static_cast<std::uint32_t>(h.h1),
                     static_cast<std::uint32_t>(h.h2)};
}

// Index of the displacement pair for a key among `pair_count` pairs (not zero).
constexpr std::uint32_t displacement_index(const KeyHashes& hashes, std::uint32_t pair_count) noexcept {
    return hashes.g % pair_count;
}

// Entry index for a key under the pair `d` among `entry_count` entries (not zero). Product and sums
// wrap around in 32 bits before the modulus, exactly as the table generator assumed.
constexpr std::uint32_t entry_index(const KeyHashes& hashes, Displacement d, std::uint32_t entry_count) noexcept {
    const std::uint32_t mixed = d.d1 * hashes.f1 + d.d2 + hashes.f2;
    return mixed % entry_count;
}

} // namespace perfect_hash

template <class V>
struct PerfectHashMap {
    using Entry = MapEntry<V>;

    std::uint64_t hash_key = 0;
    std::span<const Displacement> displacements;
    std::span<const Entry> entries;

    // The entry whose key has the same bytes as `key`, or null. A map without displacement pairs holds
    // nothing and is answered without hashing; so is one without entries, which no generator makes but
    // which must not divide by zero.
    constexpr const Entry* find(std::string_view key) const noexcept {
        if (displacements.empty() || entries.empty()) {
            return nullptr;
        }
        const perfect_hash::KeyHashes hashes = perfect_hash::hash_key_bytes(key, hash_key);
        const Displacement d =
            displacements[perfect_hash::displacement_index(hashes, static_cast<std::uint32_t>(displacements.size()))];
        const Entry& entry = entries[perfect_hash::entry_index(hashes, d, static_cast<std::uint32_t>(entries.size()))];
        return entry.key == key ? &entry : nullptr;
    }
};

} // namespace tressival
