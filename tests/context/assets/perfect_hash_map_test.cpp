#include "context/assets/embedded_asset_table.hpp"
#include "context/assets/perfect_hash_map.hpp"
#include "tools/assets/perfect_hash_builder.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace {

using tressival::Displacement;
using tressival::PerfectHashMap;
using tressival::perfect_hash::KeyHashes;

// A map over owned keys, laid out by the same builder the table generator uses. Each value is the
// key's position in the input list, so a hit can be checked against the key that was asked for.
struct BuiltMap {
    std::vector<std::string> keys;
    std::vector<Displacement> displacements;
    std::vector<tressival::MapEntry<std::size_t>> entries;

    PerfectHashMap<std::size_t> map() const { return {tressival::asset_hash_key, displacements, entries}; }
};

BuiltMap build(std::vector<std::string> keys) {
    BuiltMap built{std::move(keys), {}, {}};
    const std::vector<std::string_view> views(built.keys.begin(), built.keys.end());
    auto layout = tressival::perfect_hash::build_layout(views, tressival::asset_hash_key);
    if (!layout) {
        ADD_FAILURE() << layout.error().debug_description();
        return built;
    }
    built.displacements = layout->displacements;
    for (const std::size_t slot : layout->slots) {
        built.entries.push_back({built.keys[slot], slot});
    }
    return built;
}

TEST(PerfectHashMap, FindsEveryKeyOfALargeMapAndNoOther) {
    std::vector<std::string> keys;
    for (int i = 0; i < 3000; ++i) {
        keys.push_back("/assets/chunk-" + std::to_string(i) + (i % 3 == 0 ? ".js" : i % 3 == 1 ? ".css" : ".png"));
    }
    keys.push_back("");   // the empty key is a key like any other
    keys.push_back("/");
    const BuiltMap built = build(keys);
    const auto map = built.map();
    ASSERT_EQ(map.entries.size(), keys.size());

    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto* entry = map.find(keys[i]);
        ASSERT_NE(entry, nullptr) << keys[i];
        EXPECT_EQ(entry->value, i) << keys[i];
    }

    const std::string near_misses[] = {
        "/assets/chunk-3000.js",  // next number, never stored
        "/assets/chunk-0.css",    // right name, wrong extension
        "/assets/chunk-1.cs",     // stored key minus its last byte
        "/assets/chunk-1.cssx",   // stored key plus a byte
        "/ASSETS/CHUNK-1.CSS",    // capitals
        "assets/chunk-1.css",     // no leading "/"
        std::string("/assets/chunk-1.css\0", 20),
        "//",
    };
    for (const std::string& key : near_misses) {
        EXPECT_EQ(map.find(key), nullptr) << key;
    }
}

TEST(PerfectHashMap, WithOnePairAndOneEntryTheBytesAloneDecide) {
    const Displacement pairs[] = {{0, 0}};
    const tressival::MapEntry<int> entries[] = {{"/index.html", 7}};
    const PerfectHashMap<int> map{tressival::asset_hash_key, pairs, entries};

    ASSERT_NE(map.find("/index.html"), nullptr);
    EXPECT_EQ(map.find("/index.html")->value, 7);
    for (const std::string_view key : {"index.html", "/INDEX.HTML", "/index.htm", "/index.html/", "", "/"}) {
        EXPECT_EQ(map.find(key), nullptr) << key;
    }
}

TEST(PerfectHashMap, MapsWithoutPairsOrEntriesHoldNothing) {
    const Displacement pairs[] = {{0, 0}};
    const tressival::MapEntry<int> entries[] = {{"/index.html", 1}};
    const PerfectHashMap<int> no_pairs{tressival::asset_hash_key, {}, entries};
    const PerfectHashMap<int> no_entries{tressival::asset_hash_key, pairs, {}};  // must not divide by zero
    for (const std::string_view key : {"/index.html", ""}) {
        EXPECT_EQ(no_pairs.find(key), nullptr);
        EXPECT_EQ(no_entries.find(key), nullptr);
    }
}

// The index arithmetic wraps in 32 bits before the modulus; 64-bit arithmetic would give 5 here and
// place keys where no table built for 32 bits put them.
TEST(PerfectHashMap, EntryIndexWrapsAroundIn32Bits) {
    const KeyHashes hashes{0, 2, 0xFFFFFFFFu};
    EXPECT_EQ(tressival::perfect_hash::entry_index(hashes, Displacement{0xFFFFFFFFu, 3}, 7), 0u);
}

TEST(PerfectHashBuilder, LaysOutSmallKeySets) {
    // No keys: no pairs, so every lookup is absent without hashing.
    const BuiltMap none = build({});
    EXPECT_TRUE(none.displacements.empty());
    EXPECT_EQ(none.map().find(""), nullptr);

    // One key: the single pair (0, 0) already places it.
    const BuiltMap one = build({"/index.html"});
    EXPECT_EQ(one.displacements, (std::vector<Displacement>{{0, 0}}));
    ASSERT_NE(one.map().find("/index.html"), nullptr);

    // With few entries the index takes few values, and the fixed hash key cannot be changed to escape
    // a pair whose keys always collide; every size must still be laid out.
    for (int n = 2; n <= 40; ++n) {
        std::vector<std::string> keys;
        for (int i = 0; i < n; ++i) {
            keys.push_back("/file-" + std::to_string(i) + ".txt");
        }
        const BuiltMap built = build(keys);
        for (const std::string& key : keys) {
            EXPECT_NE(built.map().find(key), nullptr) << n << " keys: " << key;
        }
    }
}

// Everyday names of a frontend's files: 20 stems with 15 extensions each.
std::vector<std::string> everyday_names() {
    const char* const stems[] = {"index",   "bundle", "main",     "app",    "style", "styles",  "vendor",
                                 "favicon", "logo",   "manifest", "robots", "sw",    "runtime", "polyfills",
                                 "chunk",   "about",  "home",     "icon",   "font",  "data"};
    const char* const extensions[] = {".html", ".js",    ".css", ".map",  ".svg", ".json", ".png", ".ico",
                                      ".txt",  ".woff2", ".mjs", ".webp", ".jpg", ".wasm", ".xml"};
    std::vector<std::string> names;
    for (const char* stem : stems) {
        for (const char* extension : extensions) {
            names.push_back(std::string("/") + stem + extension);
        }
    }
    return names;
}

// Whether the built map finds each of its keys and nothing else; says what went wrong otherwise.
testing::AssertionResult finds_exactly(const std::vector<std::string>& keys) {
    const std::vector<std::string_view> views(keys.begin(), keys.end());
    const auto layout = tressival::perfect_hash::build_layout(views, tressival::asset_hash_key);
    if (!layout) {
        return testing::AssertionFailure() << layout.error().debug_description();
    }
    std::vector<tressival::MapEntry<std::size_t>> entries;
    for (const std::size_t slot : layout->slots) {
        entries.push_back({keys[slot], slot});
    }
    const PerfectHashMap<std::size_t> map{tressival::asset_hash_key, layout->displacements, entries};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto* entry = map.find(keys[i]);
        if (entry == nullptr || entry->value != i) {
            return testing::AssertionFailure() << keys[i] << " is not found";
        }
    }
    if (map.find("/never-stored.bin") != nullptr) {
        return testing::AssertionFailure() << "a key that was never stored is found";
    }
    return testing::AssertionSuccess();
}

// Any set of distinct keys is laid out, however its keys fall for the fixed hash key: every pair of
// the everyday names (among them "/bundle.js" with "/index.map" and "/index.svg" with "/bundle.json",
// whose hashes can be told apart by few pair counts), sets of every size drawn from them, and all.
TEST(PerfectHashBuilder, LaysOutEverySetOfEverydayNames) {
    const std::vector<std::string> names = everyday_names();
    for (std::size_t a = 0; a < names.size(); ++a) {
        for (std::size_t b = a + 1; b < names.size(); ++b) {
            EXPECT_TRUE(finds_exactly({names[a], names[b]}));
        }
    }
    std::uint64_t state = 0x9E3779B97F4A7C15ULL; // a fixed sequence, so a failure repeats
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (std::size_t size = 3; size <= 64; ++size) {
        for (int round = 0; round < 40; ++round) {
            std::vector<std::string> pool = names;
            std::vector<std::string> keys;
            while (keys.size() < size) {
                const std::size_t pick = next() % pool.size();
                keys.push_back(pool[pick]);
                pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(pick));
            }
            EXPECT_TRUE(finds_exactly(keys)) << size << " keys";
        }
    }
    EXPECT_TRUE(finds_exactly(names));
}

TEST(PerfectHashBuilder, RejectsADuplicateKey) {
    const std::vector<std::string_view> keys{"/a", "/b", "/a"};
    const auto layout = tressival::perfect_hash::build_layout(keys, tressival::asset_hash_key);
    ASSERT_FALSE(layout.has_value());
    EXPECT_NE(layout.error().debug_description().find("\"/a\" appears twice"), std::string::npos);
}

} // namespace
