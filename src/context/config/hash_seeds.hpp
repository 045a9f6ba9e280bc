#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tressival {

// The two 64-bit keys of one hash map.
struct HashSeeds {
    std::uint64_t k0 = 0;
    std::uint64_t k1 = 0;

    friend bool operator==(const HashSeeds&, const HashSeeds&) = default;
};

// A fresh pair of seeds for one map. Each thread draws its pair once from the system's random source;
// every call hands out the thread's current pair and then counts its first key up by one, so maps made
// one after another get distinct seeds without another draw.
//
// Without the system's random source no map can be keyed safely: a source that fails is a fatal failure
// of the calling thread, which its boundary reports (on the context-build thread: the start ends with
// exit code 101).
HashSeeds new_hash_seeds();

namespace detail {
// The system's random source as `new_hash_seeds` calls it (the run time's `read_random`), so that its
// failures can be brought about.
using RandomSource = long (*)(void* buffer, std::size_t length);

// Draws a fresh pair from `source`: short reads are completed and interrupted ones repeated; any other
// error is a fatal failure that names it.
HashSeeds draw_hash_seeds(RandomSource source);
} // namespace detail

// SipHash-1-3 of the bytes under the seeds: a keyed hash, so whoever picks the keys of a map cannot
// pick colliding ones without knowing the seeds.
std::uint64_t sip_hash_1_3(HashSeeds seeds, std::string_view bytes);
// SipHash-2-4, the reference variant; both come from the one SipHash implementation.
std::uint64_t sip_hash_2_4(HashSeeds seeds, std::string_view bytes);

// The hasher of the seeded maps: keyed by seeds drawn from new_hash_seeds when it is made.
template <class Key> class SeededHash;

template <> class SeededHash<std::string> {
  public:
    SeededHash() : seeds_(new_hash_seeds()) {}
    explicit SeededHash(HashSeeds seeds) : seeds_(seeds) {}

    std::size_t operator()(std::string_view key) const {
        return static_cast<std::size_t>(sip_hash_1_3(seeds_, key));
    }
    HashSeeds seeds() const { return seeds_; }

  private:
    HashSeeds seeds_;
};

// Paths are equal element by element ("a//b" equals "a/b"), so the hash runs over the elements.
template <> class SeededHash<std::filesystem::path> {
  public:
    SeededHash() : seeds_(new_hash_seeds()) {}
    explicit SeededHash(HashSeeds seeds) : seeds_(seeds) {}

    std::size_t operator()(const std::filesystem::path& key) const;
    HashSeeds seeds() const { return seeds_; }

  private:
    HashSeeds seeds_;
};

// A hash map whose hasher takes its seeds from new_hash_seeds.
template <class Key, class Value> using SeededMap = std::unordered_map<Key, Value, SeededHash<Key>>;

} // namespace tressival
