// The perfect-hash layout search on any key list (one key per input line, under the program's fixed
// hash key). A list with a key twice is refused; for distinct keys the search either fails cleanly or
// gives a layout in which the run-time lookup finds every key at its own entry and nothing else.
#include "support/check.hpp"
#include "tools/assets/perfect_hash_builder.hpp"

#include "context/assets/embedded_asset_table.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    using namespace tressival;
    std::vector<std::string_view> keys;
    for (std::string_view rest = fuzz::as_text(data, size); !rest.empty();) {
        const fuzz::Split line = fuzz::split_at(rest, '\n');
        keys.push_back(line.head);
        rest = line.tail;
    }
    const std::set<std::string_view> distinct(keys.begin(), keys.end());

    const auto layout = perfect_hash::build_layout(keys, asset_hash_key);
    if (distinct.size() != keys.size()) {
        FUZZ_CHECK(!layout.has_value());
        return 0;
    }
    // Every set of distinct keys builds.
    FUZZ_CHECK(layout.has_value());

    FUZZ_CHECK(layout->displacements.empty() == keys.empty());
    FUZZ_CHECK(layout->slots.size() == keys.size());
    std::vector<std::size_t> slots = layout->slots;
    std::sort(slots.begin(), slots.end());
    for (std::size_t i = 0; i < slots.size(); ++i) {
        FUZZ_CHECK(slots[i] == i);
    }

    std::vector<MapEntry<std::size_t>> entries;
    for (const std::size_t slot : layout->slots) {
        entries.push_back({keys[slot], slot});
    }
    const PerfectHashMap<std::size_t> map{asset_hash_key, layout->displacements, entries};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto* found = map.find(keys[i]);
        FUZZ_CHECK(found != nullptr && found->value == i);
        const std::string other = std::string(keys[i]) + '\n';
        FUZZ_CHECK(map.find(other) == nullptr);
    }
    return 0;
}
