#pragma once

#include <cstdint>
#include <span>

namespace tressival {

// A 16 by 16 image that the window shell gives to every window without an icon of its own. The pixel
// bytes are rows from top to bottom, pixels from left to right, 4 bytes each (red, green, blue, alpha).
// They are program constants: borrowed, never copied or released.
struct DefaultWindowIcon {
    std::span<const std::uint8_t> pixel_data;
    std::uint32_t pixel_width;
    std::uint32_t pixel_height;
};

// The program's one default window icon: the 16-pixel image of the application icon, decoded when
// the program was built. Every call refers to the same constant bytes.
DefaultWindowIcon default_window_icon();

} // namespace tressival
