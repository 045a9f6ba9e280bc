#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Well-formed UTF-8 by the byte ranges of RFC 3629, section 4, written out as the RFC gives them, so
// the fuzz targets judge the code's texts by a rule other than the code's own.
namespace tressival::fuzz {

// The length of the well-formed sequence at the start of `bytes`, or 0 when none starts there.
inline std::size_t utf8_sequence_length(std::string_view bytes) {
    struct Row {
        unsigned char first_lo, first_hi, second_lo, second_hi;
        std::size_t length;
    };
    // UTF8-2, then the four forms of UTF8-3, then the three of UTF8-4; continuation bytes after the
    // second are always 80-BF.
    static constexpr Row rows[] = {
        {0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3}, {0xE1, 0xEC, 0x80, 0xBF, 3},
        {0xED, 0xED, 0x80, 0x9F, 3}, {0xEE, 0xEF, 0x80, 0xBF, 3}, {0xF0, 0xF0, 0x90, 0xBF, 4},
        {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
    };
    if (bytes.empty()) {
        return 0;
    }
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (at(0) <= 0x7F) {
        return 1;
    }
    for (const Row& row : rows) {
        if (at(0) < row.first_lo || at(0) > row.first_hi) {
            continue;
        }
        if (bytes.size() < row.length || at(1) < row.second_lo || at(1) > row.second_hi) {
            return 0;
        }
        for (std::size_t i = 2; i < row.length; ++i) {
            if (at(i) < 0x80 || at(i) > 0xBF) {
                return 0;
            }
        }
        return row.length;
    }
    return 0;
}

inline bool is_utf8(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t length = utf8_sequence_length(bytes);
        if (length == 0) {
            return false;
        }
        bytes.remove_prefix(length);
    }
    return true;
}

enum class Nul { kept, replaced };

// The bytes with U+FFFD in place of every byte that starts no well-formed sequence (and of every NUL,
// when asked); well-formed sequences stay as they are.
inline std::string with_replacements(std::string_view bytes, Nul nul = Nul::kept) {
    std::string out;
    while (!bytes.empty()) {
        const std::size_t length =
            nul == Nul::replaced && bytes.front() == '\0' ? 0 : utf8_sequence_length(bytes);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            bytes.remove_prefix(1);
        } else {
            out += bytes.substr(0, length);
            bytes.remove_prefix(length);
        }
    }
    return out;
}

} // namespace tressival::fuzz
