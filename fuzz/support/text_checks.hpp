#pragma once

#include <string_view>

namespace tressival::fuzz {

// A text that can stand on one line of a report: no control byte (a line feed, an escape sequence)
// that the input could have smuggled into it.
inline bool has_no_control_bytes(std::string_view text) {
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

} // namespace tressival::fuzz
