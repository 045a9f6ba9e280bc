#pragma once

// The committed icon file as the tests see it: its bytes and its directory, read with a parser of the
// tests' own so that a fault in the program's icon reader cannot hide a fault in the file.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

namespace tressival::testing_icons {

inline std::vector<std::uint8_t> read_whole_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "cannot open " << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::uint8_t> read_committed(const std::string& name) {
    return read_whole_file(std::string(TRESSIVAL_ICONS_DIR) + "/" + name);
}

inline std::uint32_t le16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8;
}

inline std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
    return le16(b, at) | le16(b, at + 2) << 16;
}

struct DirectoryEntry {
    std::uint32_t width, height, colour_count, reserved, planes, bit_count;
    std::span<const std::uint8_t> image;
};

struct IconFile {
    std::vector<std::uint8_t> bytes;
    std::uint32_t reserved = 0, type = 0;
    std::vector<DirectoryEntry> entries;
};

// Fails the calling test (and returns what it could read) when the directory is cut short or an image
// lies outside the file.
inline IconFile read_icon_file() {
    IconFile file;
    file.bytes = read_committed("icon.ico");
    const std::span<const std::uint8_t> b = file.bytes;
    if (b.size() < 6) {
        ADD_FAILURE() << "icon.ico is shorter than its header";
        return file;
    }
    file.reserved = le16(b, 0);
    file.type = le16(b, 2);
    const std::size_t count = le16(b, 4);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 6 + 16 * i;
        if (at + 16 > b.size()) {
            ADD_FAILURE() << "icon.ico's directory is cut short";
            break;
        }
        const std::size_t length = le32(b, at + 8);
        const std::size_t offset = le32(b, at + 12);
        if (offset > b.size() || length > b.size() - offset) {
            ADD_FAILURE() << "image " << i + 1 << " lies outside icon.ico";
            break;
        }
        file.entries.push_back(DirectoryEntry{b[at], b[at + 1], b[at + 2], b[at + 3], le16(b, at + 4),
                                              le16(b, at + 6), b.subspan(offset, length)});
    }
    return file;
}

} // namespace tressival::testing_icons
