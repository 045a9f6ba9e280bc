/*
 * Checks tables the generator wrote at build time. The fixture table must hold exactly the regular
 * files of its folder, each under "/" plus its relative path, with the file's exact bytes. The
 * table from an empty folder must hold nothing.
 */
#include "context/assets/embedded_asset_table.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

// Tables the generator wrote, when the tests were built, from a folder of awkward files and from an
// empty folder.
namespace tressival::test {
EmbeddedAssetTable fixture_asset_table() noexcept;
EmbeddedAssetTable empty_asset_table() noexcept;
} // namespace tressival::test

namespace {

namespace fs = std::filesystem;

// Reads the whole file in binary mode, so its bytes match the stored asset byte for byte.
std::vector<std::uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(GeneratedAssetTable, HoldsEveryFileOfItsFolderUnderItsPath) {
    const tressival::EmbeddedAssetTable table = tressival::test::fixture_asset_table();
    const fs::path root = TRESSIVAL_ASSET_FIXTURE_DIR;

    std::set<std::string> expected_keys;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        // Folders and other non-regular entries get no key, as the lookup at the end confirms.
        if (!entry.is_regular_file()) {
            continue;
        }
        std::string key = "/";
        // generic_string gives forward slashes on every platform, so the key has the table's form.
        key += entry.path().lexically_relative(root).generic_string();
        expected_keys.insert(key);
        // Comparing against the file's own bytes also covers the empty and binary fixture files.
        EXPECT_EQ(table.get_asset(key), read_file(entry.path())) << key;
    }
    ASSERT_GE(expected_keys.size(), 4u);  // the fixture's nested, empty, binary and oddly named files

    std::set<std::string> stored_keys;
    for (const tressival::AssetEntry& entry : table.iterate_assets()) {
        stored_keys.insert(std::string(entry.key));
    }
    // Set equality means no file is missing from the table and no stored key lacks a file.
    EXPECT_EQ(stored_keys, expected_keys);
    EXPECT_EQ(table.get_asset("/nested/deeper"), std::nullopt);  // folders are not assets
}

TEST(GeneratedAssetTable, AnEmptyFolderGivesATableThatHoldsNothing) {
    const tressival::EmbeddedAssetTable table = tressival::test::empty_asset_table();
    EXPECT_TRUE(table.iterate_assets().empty());
    EXPECT_EQ(table.get_asset("/index.html"), std::nullopt);
}

} // namespace
