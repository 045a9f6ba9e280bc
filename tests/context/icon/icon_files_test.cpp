/*
 * Checks the committed icon files: icon.ico must hold six square 32-bit PNG entries of 16 to 256
 * pixels. Each entry's PNG must have only IHDR, IDAT and IEND chunks, RGBA at 8 bits, no
 * interlace, and it must decode to opaque pixels showing the two-colour diagonal design with the
 * letter's stem. icon.png must be byte-identical to the largest entry. The IconImage fixture reads
 * the file again for each parameter index and derives the pixel size from the directory entry.
 */
#include "committed_icon_file.hpp"

#include "icons/icon_codec.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

namespace tressival {
namespace {

using testing_icons::read_icon_file;

struct Chunk {
    std::string type;
    std::span<const std::uint8_t> data;
};

// PNG stores its integers big-endian, unlike the little-endian directory read by le16/le32.
std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) << 24 | static_cast<std::uint32_t>(b[at + 1]) << 16 |
           static_cast<std::uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

// The chunks of a PNG stream in order; fails the test when the stream is not laid out as chunks.
std::vector<Chunk> chunks_of(std::span<const std::uint8_t> png) {
    static constexpr std::array<std::uint8_t, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<Chunk> chunks;
    if (png.size() < 8 || !std::equal(signature.begin(), signature.end(), png.begin())) {
        ADD_FAILURE() << "no PNG signature";
        return chunks;
    }
    std::size_t at = 8;
    // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so 12 bytes
    // surround the data. The test is written as subtraction so that a huge declared length cannot
    // overflow. CRCs are not checked.
    while (at < png.size()) {
        if (png.size() - at < 12 || be32(png, at) > png.size() - at - 12) {
            ADD_FAILURE() << "a chunk runs past the end of the stream at byte " << at;
            break;
        }
        const std::size_t length = be32(png, at);
        chunks.push_back(Chunk{std::string(png.begin() + at + 4, png.begin() + at + 8), png.subspan(at + 8, length)});
        // For example, a 13-byte IHDR moves `at` from 8 to 33.
        at += 12 + length;
    }
    return chunks;
}

struct Rgb {
    int red, green, blue;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

Rgb pixel(const icons::RgbaImage& image, std::uint32_t x, std::uint32_t y) {
    // Pixels are row-major at 4 bytes each: (y × width + x) × 4 is the red byte, and alpha is
    // skipped.
    const std::size_t at = (static_cast<std::size_t>(y) * image.width + x) * 4;
    return {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2]};
}

constexpr Rgb amber{255, 176, 0};
constexpr Rgb orange{255, 122, 0};
constexpr Rgb letter{26, 19, 0};

TEST(IconFile, HoldsSixSquare32BitImagesFrom16To256Pixels) {
    const auto file = read_icon_file();
    EXPECT_EQ(file.reserved, 0u);
    EXPECT_EQ(file.type, 1u);
    ASSERT_EQ(file.entries.size(), 6u);
    // A directory byte cannot hold 256, so the largest entry stores 0 for its width and height.
    constexpr std::array<std::uint32_t, 6> stored_sizes{16, 32, 48, 64, 128, 0};
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE("entry " + std::to_string(i + 1));
        const auto& entry = file.entries[i];
        EXPECT_EQ(entry.width, stored_sizes[i]);
        EXPECT_EQ(entry.height, stored_sizes[i]);
        EXPECT_EQ(entry.colour_count, 0u);
        EXPECT_EQ(entry.reserved, 0u);
        EXPECT_EQ(entry.planes, 1u);
        EXPECT_EQ(entry.bit_count, 32u);
    }
}

class IconImage : public testing::TestWithParam<std::size_t> {
protected:
    void SetUp() override {
        file_ = read_icon_file();
        ASSERT_EQ(file_.entries.size(), 6u);
        entry_ = file_.entries[GetParam()];
        // Maps the stored 0 back to 256 for the largest entry.
        size_ = entry_.width == 0 ? 256 : entry_.width;
    }

    testing_icons::IconFile file_;
    testing_icons::DirectoryEntry entry_{};
    std::uint32_t size_ = 0;
};

TEST_P(IconImage, IsAnRgbaPngWithOnlyHeaderOneDataChunkAndEnd) {
    const auto chunks = chunks_of(entry_.image);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(chunks[1].type, "IDAT");
    EXPECT_EQ(chunks[2].type, "IEND");
    ASSERT_EQ(chunks[0].data.size(), 13u);
    const auto ihdr = chunks[0].data;
    EXPECT_EQ(be32(ihdr, 0), size_) << "width";
    EXPECT_EQ(be32(ihdr, 4), size_) << "height";
    EXPECT_EQ(ihdr[8], 8) << "bit depth";
    // Colour type 6 is RGBA in PNG, and interlace method 0 is none.
    EXPECT_EQ(ihdr[9], 6) << "colour type";
    EXPECT_EQ(ihdr[12], 0) << "interlace method";
}

TEST_P(IconImage, ShowsTheDesignWithEveryPixelOpaque) {
    const auto image = icons::decode_png(entry_.image);
    ASSERT_TRUE(image.has_value()) << image.error().debug_description();
    ASSERT_EQ(image->width, size_);
    ASSERT_EQ(image->height, size_);
    // Alpha is every fourth byte starting at offset 3.
    for (std::size_t i = 3; i < image->pixels.size(); i += 4) {
        ASSERT_EQ(image->pixels[i], 255) << "pixel " << i / 4 << " is not opaque";
    }
    const std::uint32_t last = size_ - 1;
    // Amber above the lower-left to upper-right diagonal, orange below it.
    EXPECT_EQ(pixel(*image, 0, 0), amber);
    EXPECT_EQ(pixel(*image, last, last), orange);
    // These points lie two steps from the diagonal on either side, so a diagonal that has shifted
    // or blurred widely fails here.
    EXPECT_EQ(pixel(*image, 1, last - 2), amber);
    EXPECT_EQ(pixel(*image, last - 2, 1), amber);
    EXPECT_EQ(pixel(*image, 2, last - 1), orange);
    EXPECT_EQ(pixel(*image, last - 1, 2), orange);
    // The corners on the diagonal are split in half and blended, not left in one colour.
    for (const Rgb corner : {pixel(*image, 0, last), pixel(*image, last, 0)}) {
        // A blend of the two colours puts green strictly between orange's 122 and amber's 176.
        EXPECT_GT(corner.green, orange.green);
        EXPECT_LT(corner.green, amber.green);
    }
    // The letter's stem runs through the middle.
    EXPECT_EQ(pixel(*image, size_ / 2 - 1, size_ / 2), letter);
}

std::string entry_name(const testing::TestParamInfo<std::size_t>& entry) {
    // Indexed by the parameter from 0 to 5 to give readable instance names.
    static constexpr std::array<const char*, 6> names{"px16", "px32", "px48", "px64", "px128", "px256"};
    return names[entry.param];
}

INSTANTIATE_TEST_SUITE_P(EveryEntry, IconImage, testing::Range<std::size_t>(0, 6), entry_name);

TEST(IconPng, IsTheLargestImageOfTheIconFile) {
    const auto file = read_icon_file();
    ASSERT_EQ(file.entries.size(), 6u);
    const auto png = testing_icons::read_committed("icon.png");
    // Entry 5 is the 256-pixel image, and the four-iterator std::equal also checks the length.
    EXPECT_TRUE(std::equal(png.begin(), png.end(), file.entries[5].image.begin(), file.entries[5].image.end()));
}

} // namespace
} // namespace tressival
