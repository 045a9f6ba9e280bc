#pragma once

#include "context/assets/perfect_hash_map.hpp"
#include "runtime/result.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Finds the layout of a perfect-hash map for a fixed key set and hash key, with the same hash and
// index arithmetic that the run-time lookup uses.
namespace tressival::perfect_hash {

struct Layout {
    std::vector<Displacement> displacements;
    // slots[i] is the position, in the caller's key list, of the key that belongs at entry i.
    std::vector<std::size_t> slots;
};

struct BuildError {
    std::string reason;

    std::string debug_description() const { return "cannot build the perfect-hash map: " + reason; }
};

// An empty key list gives an empty layout (no pairs, no entries), which answers every key absent.
Result<Layout, BuildError> build_layout(std::span<const std::string_view> keys, std::uint64_t hash_key);

} // namespace tressival::perfect_hash
