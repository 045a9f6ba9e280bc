/*
 * Tests the program's embedded asset table and the pieces it relies on. It checks that the dist
 * folder's fallback page equals a known 123-byte text. It checks that the table stores that page
 * compressed under one exact key, and that content-security hashes give global entries before a
 * page's own. It also checks that Brotli decompression returns the whole output or nothing,
 * including for corrupt stored data.
 */
#include "context/assets/embedded_asset_table.hpp"
#include "context/assets/program_asset_table.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The fallback page: three lines, each ended by CR LF, the ellipsis as U+2026 in UTF-8.
const std::string fallback_page = "<!DOCTYPE html>\r\n"
                                  "<html><head><meta charset=\"utf-8\"><title>Tressival</title></head>\r\n"
                                  "<body><p>Loading\xE2\x80\xA6</p></body></html>\r\n";

// Turns text into bytes so it can be compared with what get_asset returns.
Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Sizes the buffer by the encoder's worst-case bound and compresses at quality 5 with a 22-bit
// window. It then shrinks the buffer to the length the encoder wrote back through size.
Bytes compress(const Bytes& input) {
    std::size_t size = BrotliEncoderMaxCompressedSize(input.size());
    Bytes output(size);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions that return
    // void.
    EXPECT_EQ(BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, input.size(), input.data(), &size, output.data()),
              BROTLI_TRUE);
    output.resize(size);
    return output;
}

TEST(FallbackPage, TheFileInDistHoldsExactlyThePage) {
    // Binary mode keeps the CR LF endings as they are on disk.
    std::ifstream in(TRESSIVAL_DIST_DIR "/index.html", std::ios::binary);
    ASSERT_TRUE(in);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(fallback_page.size(), 123u);
    EXPECT_EQ(file, fallback_page);
}

TEST(ProgramAssetTable, HoldsTheFallbackPageUnderItsExactKey) {
    const tressival::EmbeddedAssetTable table = tressival::program_asset_table();

    EXPECT_EQ(table.get_asset("/index.html"), bytes_of(fallback_page));
    // Lookups match the key's bytes exactly: there is no slash added, no case folding, no
    // extension guessing and no root mapping.
    for (const std::string_view key : {"index.html", "/INDEX.HTML", "/Index.html", "/index", "/", ""}) {
        EXPECT_EQ(table.get_asset(key), std::nullopt) << key;
    }

    const auto assets = table.iterate_assets();
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_EQ(assets[0].key, "/index.html");
    // iterate_assets yields the stored, Brotli-compressed bytes, whereas get_asset returns them
    // decompressed.
    EXPECT_EQ(tressival::decompress_brotli(assets[0].value), bytes_of(fallback_page));
    EXPECT_EQ(table.asset_map().hash_key, tressival::asset_hash_key);
    // One displacement pair is enough to place the table's single key.
    EXPECT_EQ(table.asset_map().displacements.size(), 1u);

    EXPECT_TRUE(table.content_security_hashes("/index.html").empty());
    EXPECT_TRUE(table.page_csp_hashes().displacements.empty());
}

TEST(EmbeddedAssetTable, ContentSecurityHashesYieldGlobalEntriesThenThePages) {
    using tressival::CspHash;
    using tressival::CspHashKind;
    static constexpr CspHash global[] = {{CspHashKind::script, "sha256-global-script"},
                                         {CspHashKind::style, "sha256-global-style"}};
    static constexpr CspHash page[] = {{CspHashKind::script, "sha256-page-script"}};
    static constexpr tressival::Displacement pairs[] = {{0, 0}};
    static constexpr tressival::CspHashMap::Entry pages[] = {{"/index.html", page}};
    // The asset map is empty because only the hash map and the global list matter here.
    const tressival::EmbeddedAssetTable table(tressival::AssetMap{tressival::asset_hash_key, {}, {}}, global,
                                              tressival::CspHashMap{tressival::asset_hash_key, pairs, pages});

    const auto for_page = table.content_security_hashes("/index.html");
    EXPECT_EQ(std::vector<CspHash>(for_page.begin(), for_page.end()),
              (std::vector<CspHash>{global[0], global[1], page[0]}));
    // The size is checked on its own, so it must count the global entries as well as the page's.
    EXPECT_EQ(for_page.size(), 3u);

    // A page with no entry gets only the global hashes.
    const auto for_other = table.content_security_hashes("/other.html");
    EXPECT_EQ(std::vector<CspHash>(for_other.begin(), for_other.end()),
              (std::vector<CspHash>{global[0], global[1]}));
}

TEST(DecompressBrotli, GivesTheWholeOutputOrNothing) {
    // Random bytes do not compress, so the stream spans several 4,096-byte input pieces and output
    // windows.
    Bytes large(20000);
    // A fixed seed makes the input, and so the stream, the same on every run.
    std::mt19937 random(42);
    for (auto& b : large) {
        b = static_cast<std::uint8_t>(random());
    }
    const Bytes stream = compress(large);
    // More than three pieces, so cutting after the first whole piece still leaves the stream
    // incomplete.
    ASSERT_GT(stream.size(), 3 * 4096u);

    Bytes flipped = stream;
    flipped[0] ^= 0xFF;  // the stream header no longer decodes
    Bytes trailing = stream;
    // A single zero after a complete stream must make the result absent, not be ignored.
    trailing.push_back(0);

    struct Case {
        const char* name;
        Bytes input;
        std::optional<Bytes> expected;
    };
    const Case cases[] = {
        {"several windows", stream, large},
        {"repetitive text, much larger than its stream", compress(Bytes(100000, 'a')), Bytes(100000, 'a')},
        {"an empty file is present, not absent", compress({}), Bytes{}},
        {"no bytes at all", {}, std::nullopt},
        {"cut in the first piece", Bytes(stream.begin(), stream.begin() + 100), std::nullopt},
        {"cut after a whole piece", Bytes(stream.begin(), stream.begin() + 4096), std::nullopt},
        {"last byte missing", Bytes(stream.begin(), stream.end() - 1), std::nullopt},
        {"corrupt", flipped, std::nullopt},
        {"stray byte after the stream", trailing, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tressival::decompress_brotli(c.input), c.expected) << c.name;
    }
}

TEST(EmbeddedAssetTable, CorruptStoredDataGivesNothing) {
    // These bytes are not a valid stream. The entry is still listed, but get_asset gives nothing
    // rather than partial output.
    static constexpr std::uint8_t corrupt[] = {0xFF, 0xFF, 0xFF, 0xFF};
    static constexpr tressival::Displacement pairs[] = {{0, 0}};
    static constexpr tressival::AssetEntry entries[] = {{"/broken.js", corrupt}};
    const tressival::EmbeddedAssetTable table(tressival::AssetMap{tressival::asset_hash_key, pairs, entries}, {},
                                              tressival::CspHashMap{tressival::asset_hash_key, {}, {}});
    EXPECT_EQ(table.get_asset("/broken.js"), std::nullopt);
    EXPECT_EQ(table.iterate_assets().size(), 1u);
}

} // namespace
