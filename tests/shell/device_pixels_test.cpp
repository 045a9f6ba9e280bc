#include "shell/device_pixels.hpp"

#include <gtest/gtest.h>
#include <limits>

namespace tressival::shell {
namespace {

constexpr int smallest = 1;
constexpr int largest = 32767;

TEST(DevicePixels, ScalesRoundsAndClampsEverySize) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        double logical;
        double scale;
        int expected;
    };
    const Case cases[] = {
        // The main window at the desktop scales of the table: 96, 120 and 144 DPI.
        {1180, 1.0, 1180},
        {820, 1.0, 820},
        {1180, 1.25, 1475},
        {820, 1.25, 1025},
        {1180, 1.5, 1770},
        {820, 1.5, 1230},
        // To the nearest whole pixel.
        {100.4, 1.0, 100},
        {100.5, 1.0, 101},
        {333, 1.25, 416}, // 416.25
        {334, 1.25, 418}, // 417.5
        // What no display can take: held to the bounds, never converted out of range.
        {1e308, 1.0, largest},
        {1e308, 1.5, largest}, // the product overflows to infinity
        {largest + 0.4, 1.0, largest},
        {-5, 1.0, smallest},
        {0, 1.0, smallest},
        {-1e308, 1.5, smallest},
        {infinity, 1.0, largest},
        {-infinity, 1.0, smallest},
        {nan, 1.0, smallest},
        {1180, nan, smallest},
        {0, infinity, smallest}, // 0 * infinity is NaN
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.logical << " at " << c.scale);
        EXPECT_EQ(device_pixels(c.logical, c.scale, smallest, largest), c.expected);
    }
}

TEST(DevicePixels, PositionsKeepTheirSign) {
    EXPECT_EQ(device_pixels(-100, 1.5, -32768, 32767), -150);
    EXPECT_EQ(device_pixels(-1e308, 1.0, -32768, 32767), -32768);
    EXPECT_EQ(device_pixels(-0.4, 1.0, -32768, 32767), 0);
}

} // namespace
} // namespace tressival::shell
