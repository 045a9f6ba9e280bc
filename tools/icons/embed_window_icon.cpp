// Writes the default window icon's pixel bytes, decoded from the 16-pixel image of the committed icon
// file, as the body of a C++ array initialiser. Compiling the icon in this way, at build time, keeps
// the window icon and the icon group's image from ever drifting apart.
//
//   tressival_embed_window_icon <icon.ico> <output.inc>
#include "icons/icon_codec.hpp"

#include <cstdio>
#include <iostream>
#include <string>

namespace {

constexpr std::uint32_t window_icon_size = 16;

int fail(const std::string& message) {
    std::cerr << "tressival_embed_window_icon: " << message << "\n";
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " <icon.ico> <output.inc>\n";
        return 2;
    }
    const auto file = tressival::icons::read_file(argv[1]);
    if (!file) {
        return fail(file.error().debug_description());
    }
    const auto entries = tressival::icons::read_icon_file(*file);
    if (!entries) {
        return fail(std::string(argv[1]) + ": " + entries.error().debug_description());
    }
    const tressival::icons::IconEntry* small = nullptr;
    for (const auto& entry : *entries) {
        if (entry.width == window_icon_size && entry.height == window_icon_size) {
            small = &entry;
            break;
        }
    }
    if (small == nullptr) {
        return fail(std::string(argv[1]) + " holds no 16-pixel image");
    }
    const auto image = tressival::icons::decode_png(small->image);
    if (!image) {
        return fail(std::string(argv[1]) + ": " + image.error().debug_description());
    }
    if (image->width != window_icon_size || image->height != window_icon_size) {
        return fail(std::string(argv[1]) + ": the 16-pixel entry holds a " + std::to_string(image->width) + " by " +
                    std::to_string(image->height) + " image");
    }

    std::string text = "// Generated when the program is built from the 16-pixel image of icons/icon.ico. Do not edit.\n";
    for (std::size_t i = 0; i < image->pixels.size(); ++i) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "%u,", static_cast<unsigned>(image->pixels[i]));
        text += byte;
        text += (i % 16 == 15) ? '\n' : ' ';
    }
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (const auto written = tressival::icons::write_file(argv[2], bytes); !written) {
        return fail(written.error().debug_description());
    }
    return 0;
}
