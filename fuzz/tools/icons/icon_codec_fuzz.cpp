// PNG streams and icon files. The first input byte picks the road; the rest is:
//   0: a PNG stream. Decoded pixels fill their image exactly, and encoding them decodes to the same.
//   1: an icon file. Every entry's image lies inside the file, and writing the images as an icon file
//      reads back to the same directory.
//   2: a side (one byte) and pixels. The square image encodes, decodes to the same pixels, and its
//      icon file reads back as one 32-bit image of that size holding the stream.
#include "icons/icon_codec.hpp"
#include "support/check.hpp"

#include <algorithm>
#include <vector>

namespace {

using namespace tressival;
using Bytes = std::vector<std::uint8_t>;

bool same_bytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

void check_png(std::span<const std::uint8_t> stream) {
    const auto image = icons::decode_png(stream);
    if (!image) {
        FUZZ_CHECK(!image.error().message.empty());
        return;
    }
    FUZZ_CHECK(image->width != 0 && image->height != 0);
    FUZZ_CHECK(image->pixels.size() == std::size_t{image->width} * image->height * 4);
    const auto encoded = icons::encode_png(*image);
    FUZZ_CHECK(encoded.has_value());
    const auto again = icons::decode_png(*encoded);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->width == image->width && again->height == image->height);
    FUZZ_CHECK(again->pixels == image->pixels);
}

void check_icon_file(std::span<const std::uint8_t> file) {
    const auto entries = icons::read_icon_file(file);
    if (!entries) {
        return;
    }
    std::vector<icons::SquarePng> images;
    for (const icons::IconEntry& entry : *entries) {
        FUZZ_CHECK(entry.image.empty() || (entry.image.data() >= file.data() &&
                                           entry.image.data() + entry.image.size() <= file.data() + file.size()));
        FUZZ_CHECK(entry.width >= 1 && entry.width <= 256 && entry.height >= 1 && entry.height <= 256);
        if (entry.width == entry.height) {
            images.push_back({entry.width, Bytes(entry.image.begin(), entry.image.end())});
        }
    }
    if (images.empty()) {
        return;
    }
    const auto written = icons::write_icon_file(images);
    FUZZ_CHECK(written.has_value());
    const auto read = icons::read_icon_file(*written);
    FUZZ_CHECK(read.has_value() && read->size() == images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const icons::IconEntry& entry = (*read)[i];
        FUZZ_CHECK(entry.width == images[i].size && entry.height == images[i].size);
        FUZZ_CHECK(entry.planes == 1 && entry.bit_count == 32);
        FUZZ_CHECK(same_bytes(entry.image, images[i].stream));
    }
}

void check_square(std::span<const std::uint8_t> input) {
    if (input.empty()) {
        return;
    }
    const std::uint32_t side = 1 + input[0] % 64;
    icons::RgbaImage image{side, side, Bytes(std::size_t{side} * side * 4, 0)};
    const auto pixels = input.subspan(1);
    std::copy_n(pixels.begin(), std::min(pixels.size(), image.pixels.size()), image.pixels.begin());

    const auto stream = icons::encode_png(image);
    FUZZ_CHECK(stream.has_value());
    const auto decoded = icons::decode_png(*stream);
    FUZZ_CHECK(decoded.has_value() && decoded->pixels == image.pixels);

    const icons::SquarePng square[] = {{side, *stream}};
    const auto file = icons::write_icon_file(square);
    FUZZ_CHECK(file.has_value());
    const auto entries = icons::read_icon_file(*file);
    FUZZ_CHECK(entries.has_value() && entries->size() == 1);
    const icons::IconEntry& entry = entries->front();
    FUZZ_CHECK(entry.width == side && entry.height == side && entry.planes == 1 && entry.bit_count == 32);
    FUZZ_CHECK(same_bytes(entry.image, *stream));

    // A wrong byte count is refused, not encoded.
    image.pixels.pop_back();
    FUZZ_CHECK(!icons::encode_png(image).has_value());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        check_png(rest);
        break;
    case 1:
        check_icon_file(rest);
        break;
    default:
        check_square(rest);
        break;
    }
    return 0;
}
