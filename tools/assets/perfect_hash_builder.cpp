#include "tools/assets/perfect_hash_builder.hpp"

#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>

namespace tressival::perfect_hash {
namespace {

// Tries to place every key with `pair_count` displacement pairs; nothing when some pair cannot be found.
std::optional<Layout> place(const std::vector<KeyHashes>& hashes, std::uint32_t pair_count) {
    const std::size_t n = hashes.size();
    const auto entry_count = static_cast<std::uint32_t>(n);

    std::vector<std::vector<std::size_t>> buckets(pair_count);
    for (std::size_t i = 0; i < n; ++i) {
        buckets[displacement_index(hashes[i], pair_count)].push_back(i);
    }

    // The fullest buckets are placed first, while most entries are still free.
    std::vector<std::uint32_t> order(pair_count);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return buckets[a].size() > buckets[b].size(); });

    Layout layout;
    layout.displacements.assign(pair_count, Displacement{0, 0});
    std::vector<std::optional<std::size_t>> placed(n);
    // The attempt that last claimed each entry, so a failed attempt needs no clean-up.
    std::vector<std::uint64_t> claimed_by(n, 0);
    std::uint64_t attempt = 0;
    std::vector<std::uint32_t> targets;

    for (const std::uint32_t bucket : order) {
        const std::vector<std::size_t>& members = buckets[bucket];
        if (members.empty()) {
            continue; // no key uses this pair; (0, 0) stays
        }
        bool done = false;
        for (std::uint32_t d1 = 0; d1 < entry_count && !done; ++d1) {
            for (std::uint32_t d2 = 0; d2 < entry_count && !done; ++d2) {
                ++attempt;
                targets.clear();
                bool fits = true;
                for (const std::size_t key : members) {
                    const std::uint32_t at = entry_index(hashes[key], Displacement{d1, d2}, entry_count);
                    if (placed[at] || claimed_by[at] == attempt) {
                        fits = false;
                        break;
                    }
                    claimed_by[at] = attempt;
                    targets.push_back(at);
                }
                if (!fits) {
                    continue;
                }
                for (std::size_t k = 0; k < members.size(); ++k) {
                    placed[targets[k]] = members[k];
                }
                layout.displacements[bucket] = Displacement{d1, d2};
                done = true;
            }
        }
        if (!done) {
            return std::nullopt;
        }
    }

    layout.slots.reserve(n);
    for (const std::optional<std::size_t>& slot : placed) {
        layout.slots.push_back(*slot);
    }
    return layout;
}

} // namespace

Result<Layout, BuildError> build_layout(std::span<const std::string_view> keys, std::uint64_t hash_key) {
    const std::size_t n = keys.size();
    if (n == 0) {
        return Layout{};
    }
    if (n > std::numeric_limits<std::uint32_t>::max() / 4) {
        return unexpected(BuildError{"too many keys for 32-bit indices"});
    }
    {
        std::vector<std::string_view> sorted(keys.begin(), keys.end());
        std::sort(sorted.begin(), sorted.end());
        const auto twin = std::adjacent_find(sorted.begin(), sorted.end());
        if (twin != sorted.end()) {
            return unexpected(BuildError{"the key \"" + std::string(*twin) + "\" appears twice"});
        }
    }

    std::vector<KeyHashes> hashes(n);
    for (std::size_t i = 0; i < n; ++i) {
        hashes[i] = hash_key_bytes(keys[i], hash_key);
    }

    // About five keys per pair keeps the table small. The hash key is fixed, and with few entries the
    // index takes few values, so two keys of one pair may never be told apart by any displacement:
    // then they must fall into different pairs. Every count is tried, not only powers of two: keys
    // whose `g` agree in their low bits share a pair under every power of two, while any two distinct
    // 32-bit values differ modulo one of the counts up to 23.
    std::vector<std::size_t> pair_counts{(n + 4) / 5};
    for (std::size_t count = 1; count <= std::max<std::size_t>(64, 4 * n); ++count) {
        if (count != pair_counts.front()) {
            pair_counts.push_back(count);
        }
    }
    for (const std::size_t pair_count : pair_counts) {
        if (std::optional<Layout> layout = place(hashes, static_cast<std::uint32_t>(pair_count))) {
            return std::move(*layout);
        }
    }
    return unexpected(BuildError{"no displacement pairs place all keys for this hash key"});
}

} // namespace tressival::perfect_hash
