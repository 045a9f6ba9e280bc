#pragma once

#include <cmath>

namespace tressival::shell {

// A length in logical pixels as whole device pixels at `scale` device pixels per logical pixel,
// rounded to the nearest and held within [lowest, highest]. What is not a number (a NaN length or
// scale) gives `lowest`; an infinite or huge product gives the bound on its side.
inline int device_pixels(double logical, double scale, int lowest, int highest) noexcept {
    const double scaled = logical * scale;
    // Every comparison with NaN is false, so NaN falls to the lowest bound; the conversion below only
    // ever sees a value strictly between the two bounds.
    if (!(scaled > lowest)) {
        return lowest;
    }
    if (scaled >= highest) {
        return highest;
    }
    return static_cast<int>(std::round(scaled));
}

} // namespace tressival::shell
