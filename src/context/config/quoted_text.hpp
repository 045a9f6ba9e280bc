#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace tressival::config_detail {

// A text in double quotes for an error message, with quotes, backslashes and control bytes escaped so
// that whatever the text holds cannot break the line it is reported on.
inline std::string quoted_text(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out.append(buf);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    out.push_back('"');
    return out;
}

// At most the first `limit` bytes of `text`, ending before a UTF-8 character that would not fit whole,
// so that a cut never leaves half a character.
inline std::string_view utf8_prefix(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) {
        return text;
    }
    std::size_t end = limit;
    // A character is at most four bytes long: at most three continuation bytes stand before the cut.
    for (int step = 0; step < 3 && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80;
         ++step) {
        --end;
    }
    return text.substr(0, end);
}

// A text of outside input for an error message: quoted as `quoted_text` quotes it and, when longer than
// `limit` bytes, cut at a character boundary and followed by "...".
inline std::string quoted_excerpt(std::string_view text, std::size_t limit = 60) {
    const std::string_view shown = utf8_prefix(text, limit);
    return quoted_text(shown) + (shown.size() < text.size() ? "..." : "");
}

} // namespace tressival::config_detail
