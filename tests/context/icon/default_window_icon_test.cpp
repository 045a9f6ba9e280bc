/*
 * Checks default_window_icon: it must be a 16 by 16 RGBA buffer, it must match, byte for byte, the
 * decoded 16-pixel PNG from the committed icon.ico (read through the tests' own directory parser),
 * and every call must return the same constant storage.
 */
#include "context/icon/default_window_icon.hpp"

#include "committed_icon_file.hpp"
#include "icons/icon_codec.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace tressival {
namespace {

TEST(DefaultWindowIcon, IsA16By16RgbaImageTheShellAccepts) {
    const DefaultWindowIcon icon = default_window_icon();
    EXPECT_EQ(icon.pixel_width, 16u);
    EXPECT_EQ(icon.pixel_height, 16u);
    EXPECT_EQ(icon.pixel_data.size(), std::size_t{1024});
    // 16 × 16 pixels × 4 bytes gives 1024, tying the buffer length to the reported size.
    EXPECT_EQ(icon.pixel_data.size(), std::size_t{icon.pixel_width} * icon.pixel_height * 4);
}

TEST(DefaultWindowIcon, IsTheDecodedSixteenPixelImageOfTheCommittedIconFile) {
    const auto file = testing_icons::read_icon_file();
    const auto sixteen = std::find_if(file.entries.begin(), file.entries.end(),
                                      [](const auto& e) { return e.width == 16 && e.height == 16; });
    ASSERT_NE(sixteen, file.entries.end());
    const auto decoded = icons::decode_png(sixteen->image);
    ASSERT_TRUE(decoded.has_value()) << decoded.error().debug_description();

    const auto pixels = default_window_icon().pixel_data;
    // The four-iterator std::equal also fails when the lengths differ.
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), decoded->pixels.begin(), decoded->pixels.end()));
}

TEST(DefaultWindowIcon, EveryCallBorrowsTheSameConstantBytes) {
    // Equal data pointers across two calls show the bytes are borrowed from one constant rather
    // than rebuilt each time.
    EXPECT_EQ(default_window_icon().pixel_data.data(), default_window_icon().pixel_data.data());
}

} // namespace
} // namespace tressival
