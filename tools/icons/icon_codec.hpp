#pragma once

// PNG streams of 8-bit RGBA pixels and the icon files that hold several of them. Used by the icon
// generator, by the build step that compiles the default window icon in, and by their tests.

#include "runtime/result.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tressival::icons {

// Rows from top to bottom, pixels from left to right, bytes red, green, blue, alpha (not premultiplied).
struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

struct CodecError {
    std::string message;
    std::string debug_description() const { return message; }
};

// A PNG stream with 8-bit RGBA samples (colour type 6), no interlacing and exactly three chunks:
// IHDR, one IDAT and IEND. Fails when the image's byte count does not match its size.
Result<std::vector<std::uint8_t>, CodecError> encode_png(const RgbaImage& image);

// Decodes a PNG stream of that same form (8-bit RGBA, not interlaced); any other form is refused
// rather than converted, so the pixels are exactly the stream's samples.
Result<RgbaImage, CodecError> decode_png(std::span<const std::uint8_t> stream);

// One image of an icon file, as its directory entry describes it. A size of 256 is stored as 0.
struct IconEntry {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t planes = 0;
    std::uint16_t bit_count = 0;
    std::span<const std::uint8_t> image;  // the PNG stream, inside the file's bytes
};

// A square image of 1 to 256 pixels, encoded as a PNG stream.
struct SquarePng {
    std::uint32_t size = 0;
    std::vector<std::uint8_t> stream;
};

// An icon file (.ico) holding the given PNG images as 32-bit images, in the given order.
Result<std::vector<std::uint8_t>, CodecError> write_icon_file(std::span<const SquarePng> images);

// The directory of an icon file; every entry's image lies inside `file`, which must outlive them.
Result<std::vector<IconEntry>, CodecError> read_icon_file(std::span<const std::uint8_t> file);

// A whole file's bytes.
Result<std::vector<std::uint8_t>, CodecError> read_file(const std::string& path);
Result<void, CodecError> write_file(const std::string& path, std::span<const std::uint8_t> bytes);

} // namespace tressival::icons
