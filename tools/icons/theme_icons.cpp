// Writes every image of the committed icon file as a desktop icon theme holds it: the PNG stream,
// unchanged, as <folder>/<size>x<size>/apps/<name>.png. Run by the build for the installed icons.
//
//   tressival_theme_icons <icon.ico> <name> <folder>
#include "icons/icon_codec.hpp"

#include <filesystem>
#include <iostream>
#include <string>

namespace {

int fail(const std::string& message) {
    std::cerr << "tressival_theme_icons: " << message << "\n";
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: " << argv[0] << " <icon.ico> <name> <folder>\n";
        return 2;
    }
    const std::string source = argv[1];
    const auto file = tressival::icons::read_file(source);
    if (!file) {
        return fail(file.error().debug_description());
    }
    const auto entries = tressival::icons::read_icon_file(*file);
    if (!entries) {
        return fail(source + ": " + entries.error().debug_description());
    }
    if (entries->empty()) {
        return fail(source + " holds no image");
    }
    for (const auto& entry : *entries) {
        // The theme files are named by the image's real size, so the stream is decoded to learn it.
        const auto image = tressival::icons::decode_png(entry.image);
        if (!image) {
            return fail(source + ": " + image.error().debug_description());
        }
        if (image->width != image->height || image->width != entry.width || image->height != entry.height) {
            return fail(source + ": an entry of " + std::to_string(entry.width) + " by " +
                        std::to_string(entry.height) + " holds a " + std::to_string(image->width) + " by " +
                        std::to_string(image->height) + " image");
        }
        const std::string size = std::to_string(image->width);
        const std::filesystem::path folder = std::filesystem::path(argv[3]) / (size + "x" + size) / "apps";
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) {
            return fail("cannot create " + folder.string() + ": " + error.message());
        }
        const std::string target = (folder / (std::string(argv[2]) + ".png")).string();
        if (const auto written = tressival::icons::write_file(target, entry.image); !written) {
            return fail(written.error().debug_description());
        }
    }
    return 0;
}
